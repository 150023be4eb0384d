import { describe, expect, it } from "vitest";
import styles from "./styles.css?raw";

// Reads the colours the style sheet itself declares, resolving its tokens and colour mixes, so a
// rule or token edited into a faint text colour fails here.

type Rgba = [number, number, number, number];

interface Rule {
  selectors: string[];
  declarations: Map<string, string>;
}

function parseRules(css: string): Rule[] {
  const text = css.replace(/\/\*[\s\S]*?\*\//g, "");
  const rules: Rule[] = [];
  const preludes: string[] = [];
  let start = 0;
  for (let i = 0; i < text.length; i += 1) {
    const char = text[i];
    if (char === "{") {
      preludes.push(text.slice(start, i).trim());
      start = i + 1;
    } else if (char === "}") {
      const prelude = preludes.pop() ?? "";
      const body = text.slice(start, i).trim();
      if (!prelude.startsWith("@") && body !== "") {
        const declarations = new Map<string, string>();
        for (const part of body.split(";")) {
          const colon = part.indexOf(":");
          if (colon > 0) declarations.set(part.slice(0, colon).trim(), part.slice(colon + 1).trim());
        }
        rules.push({ selectors: prelude.split(",").map((s) => s.replace(/\s+/g, " ").trim()), declarations });
      }
      start = i + 1;
    }
  }
  return rules;
}

const rules = parseRules(styles);
const tokens = new Map([...(rules.find((rule) => rule.selectors.includes(":root"))?.declarations ?? [])].filter(([name]) => name.startsWith("--")));

/** The value that the first rule naming exactly this selector gives the property. */
function declared(selector: string, property: string): string {
  const rule = rules.find((candidate) => candidate.selectors.includes(selector) && candidate.declarations.has(property));
  if (!rule) throw new Error(`no rule sets ${property} for ${selector}`);
  return rule.declarations.get(property) as string;
}

/** Splits at the commas that are not inside parentheses. */
function topLevelArgs(text: string): string[] {
  const args: string[] = [];
  let depth = 0;
  let from = 0;
  for (let i = 0; i < text.length; i += 1) {
    if (text[i] === "(") depth += 1;
    else if (text[i] === ")") depth -= 1;
    else if (text[i] === "," && depth === 0) {
      args.push(text.slice(from, i).trim());
      from = i + 1;
    }
  }
  args.push(text.slice(from).trim());
  return args;
}

function color(value: string): Rgba {
  const text = value.trim();
  const variable = /^var\((--[\w-]+)\)$/.exec(text);
  if (variable) {
    const token = tokens.get(variable[1] as string);
    if (token === undefined) throw new Error(`unknown token ${variable[1]}`);
    return color(token);
  }
  if (text === "transparent") return [0, 0, 0, 0];
  const hex = /^#([0-9a-f]{3}|[0-9a-f]{6})$/i.exec(text);
  if (hex) {
    const digits = (hex[1] as string).length === 3 ? [...(hex[1] as string)].map((d) => d + d).join("") : (hex[1] as string);
    return [0, 2, 4].map((at) => parseInt(digits.slice(at, at + 2), 16)).concat(1) as Rgba;
  }
  const mix = /^color-mix\(in srgb,([\s\S]*)\)$/.exec(text);
  if (mix) {
    const [first, second] = topLevelArgs(mix[1] as string).map((arg) => {
      const share = /\s(\d+(?:\.\d+)?)%$/.exec(arg);
      return { color: color(share ? arg.slice(0, share.index) : arg), share: share ? Number(share[1]) / 100 : null };
    });
    if (!first || !second) throw new Error(`unreadable mix ${text}`);
    const p = first.share ?? (second.share === null ? 0.5 : 1 - second.share);
    // Mixed with premultiplied alpha, as the engine does.
    const alpha = first.color[3] * p + second.color[3] * (1 - p);
    const channel = (i: number) =>
      alpha === 0 ? 0 : (first.color[i]! * first.color[3] * p + second.color[i]! * second.color[3] * (1 - p)) / alpha;
    return [channel(0), channel(1), channel(2), alpha];
  }
  throw new Error(`unsupported colour ${text}`);
}

function over(top: Rgba, bottom: Rgba): Rgba {
  const a = top[3];
  return [0, 1, 2].map((i) => top[i]! * a + bottom[i]! * (1 - a)).concat(1) as Rgba;
}

function luminance([r, g, b]: Rgba): number {
  const linear = (c: number) => {
    const s = c / 255;
    return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

function contrast(text: Rgba, background: Rgba): number {
  const base = over(background, color("var(--slate)"));
  const [light, dark] = [luminance(over(text, base)), luminance(base)].sort((a, b) => b - a) as [number, number];
  return (light + 0.05) / (dark + 0.05);
}

describe("text colours of heads, captions and secondary lines", () => {
  const surfaces = {
    page: "var(--slate)",
    window: "var(--surface-float)",
    panel: "var(--panel)",
    field: "var(--surface-input)",
  };

  it.each([
    // selector, the surfaces it is drawn on
    [".monitor-columns", ["window", "panel"]],
    [".monitor-field-caption", ["panel"]],
    [".monitor-url", ["panel"]],
    [".monitor-note", ["panel"]],
    [".change-path", ["panel"]],
    [".page-head p", ["window"]],
    [".notification-meta", ["window"]],
    [".notification-summary", ["window"]],
    [".auto-sign-in-note", ["page"]],
    ["label", ["window", "panel"]],
  ] as const)("%s reaches 4.5:1", (selector, on) => {
    for (const surface of on) {
      expect(contrast(color(declared(selector, "color")), color(surfaces[surface])), `${selector} on ${surface}`).toBeGreaterThanOrEqual(4.5);
    }
  });

  it("the caption of a before or after snapshot reaches 4.5:1 on the snapshot's light card", () => {
    expect(contrast(color(declared(".snap figcaption", "color")), color(declared(".snap", "background")))).toBeGreaterThanOrEqual(4.5);
  });

  it("reads the sheet's own figures: stone on the panel surface is the faint pair it replaced", () => {
    expect(contrast(color("var(--stone)"), color("var(--panel)"))).toBeCloseTo(2.44, 1);
    expect(contrast(color("var(--stone)"), color("var(--surface-float)"))).toBeCloseTo(2.69, 1);
  });
});
