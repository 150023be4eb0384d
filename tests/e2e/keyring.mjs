// A private Secret Service for one app: tools/with-private-keyring.sh gives a D-Bus session bus of
// its own with an unlocked gnome-keyring, under a temporary HOME, so the app's saved sign-in never
// touches the user's keyring. The session is held open by a command that sleeps; a TERM to the
// wrapper tears the session's process group down and removes the temporary folder.
import { execFile, spawn } from 'node:child_process';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

const run = promisify(execFile);
const WRAPPER = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..', 'tools', 'with-private-keyring.sh');
// The session's own runtime folder stays out: the app keeps the run's, where the Wayland
// compositor's socket lives, and reaches the keyring through the bus address alone.
const SESSION_VARIABLES = ['DBUS_SESSION_BUS_ADDRESS', 'HOME', 'XDG_DATA_HOME', 'XDG_CACHE_HOME', 'XDG_CONFIG_HOME'];

export async function startPrivateKeyring() {
  const report = SESSION_VARIABLES.map((name) => `printf '%s=%s\\n' ${name} "$${name}"`).join('; ');
  const child = spawn(WRAPPER, ['bash', '-c', `${report}; echo ready; exec sleep infinity`], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const exited = new Promise((resolve) => child.once('exit', resolve));
  const env = await new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error('keyring: the private session did not start within 15 s')), 15000);
    child.stdout.on('data', (chunk) => {
      text += chunk;
      if (/^ready$/m.test(text)) {
        clearTimeout(timer);
        resolve(Object.fromEntries(text.split('\n').filter((l) => l.includes('=')).map((l) => [l.slice(0, l.indexOf('=')), l.slice(l.indexOf('=') + 1)])));
      }
    });
    child.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`keyring: the private session ended early (${code})`));
    });
  });
  return {
    env,
    home: env.HOME,
    // secret-tool inside the private session; null when there is no such item.
    async lookup(attributes) {
      try {
        const { stdout } = await run('secret-tool', ['lookup', ...Object.entries(attributes).flat()], {
          env: { ...process.env, ...env },
        });
        return stdout;
      } catch (error) {
        if (error.code === 1) return null;
        throw error;
      }
    },
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
      await exited;
      // A daemon of the session may still hold the pipe for a moment; the test need not wait for it.
      child.stdout.destroy();
    },
  };
}

