import { resolve } from "node:path";
import type { Plugin } from "vite";

// React ships as CommonJS: in the build, the page's imports of React's modules get stand-ins in
// their place (src/lib/reactBindings.ts and src/lib/jsxRuntime.ts, which take the real modules and
// say why). A stand-in exports a fixed list of names, so a name the page uses that the list lacks
// must fail the build in every form of import. The bundler refuses a named or default import and a
// re-export of a missing name by itself; a namespace's member (`React.useTransition`) it only warns
// about, as undefined at run time, and a dynamic import it cannot check at all.
export function directReactBindings(stand: Record<string, string>): Plugin {
  const standIns = new Set(Object.values(stand));
  // The bundler names the module that lacks the export by its path from the working folder.
  const fromStandIn = (message: string) => {
    const exporter = /no matching export in '([^']+)'/.exec(message)?.[1];
    return exporter !== undefined && standIns.has(resolve(exporter));
  };
  return {
    name: "quorvane:direct-react-bindings",
    apply: "build",
    enforce: "pre",
    resolveId(source, importer, options) {
      // React's own packages and the stand-ins themselves take the real modules.
      if (!importer || importer.includes("/node_modules/") || standIns.has(importer)) return null;
      const standIn = stand[source];
      if (standIn === undefined) return null;
      if ((options as { kind?: string }).kind === "dynamic-import") {
        this.error(`${importer}: import "${source}" statically; the names a dynamic import reads cannot be checked against ${standIn}`);
      }
      return standIn;
    },
    onLog(_level, log) {
      if (log.code === "IMPORT_IS_UNDEFINED" && fromStandIn(log.message)) {
        this.error({ ...log, message: `${log.message}\nAdd the name to the stand-in's list.` });
      }
      return null;
    },
  };
}
