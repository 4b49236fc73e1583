// The contrast of every drawn text against what it is drawn on, measured in the page by the
// engine's own colours (WCAG 2 relative luminance; AA asks 4.5:1 for normal text).

/**
 * Runs in the page: every element that directly holds visible text, with its text colour,
 * the colour behind it and their contrast ratio, for those below `minimum`. Colours are read
 * back through a canvas, so any CSS colour form the stylesheet uses counts. Behind a modal
 * dialog only the dialog is checked; disabled controls are left out, as WCAG leaves them.
 */
export function lowContrastInPage(minimum) {
  const canvas = document.createElement("canvas");
  canvas.width = canvas.height = 1;
  const ctx = canvas.getContext("2d", { willReadFrequently: true });
  const rgba = (css) => {
    ctx.clearRect(0, 0, 1, 1);
    ctx.fillStyle = "rgba(0,0,0,0)";
    ctx.fillStyle = css;
    ctx.fillRect(0, 0, 1, 1);
    const [r, g, b, a] = ctx.getImageData(0, 0, 1, 1).data;
    return [r, g, b, a / 255];
  };
  const over = (top, bottom) => {
    const a = top[3] + bottom[3] * (1 - top[3]);
    if (a === 0) return [0, 0, 0, 0];
    const mix = (i) => (top[i] * top[3] + bottom[i] * bottom[3] * (1 - top[3])) / a;
    return [mix(0), mix(1), mix(2), a];
  };
  const luminance = ([r, g, b]) => {
    const lin = (c) => {
      const s = c / 255;
      return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
    };
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
  };
  const ratio = (a, b) => {
    const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
    return (hi + 0.05) / (lo + 0.05);
  };
  // The colours a gradient background passes through: the text must read on each of them.
  const gradientStops = (image) => (image.match(/(rgba?|oklch|oklab|lab|lch|color|hsla?)\([^)]*\)/g) ?? []).map(rgba);

  /** The backgrounds behind `el`, nearest first, up to the page's own white. */
  const backdrops = (el) => {
    const layers = [];
    for (let node = el; node instanceof Element; node = node.parentElement) {
      const style = getComputedStyle(node);
      const stops = style.backgroundImage !== "none" ? gradientStops(style.backgroundImage) : [];
      const colour = rgba(style.backgroundColor);
      if (stops.length > 0) {
        layers.push({ choices: stops });
        if (stops.every((s) => s[3] === 1)) return layers;
      }
      if (colour[3] > 0) {
        layers.push({ choices: [colour] });
        if (colour[3] === 1) return layers;
      }
    }
    layers.push({ choices: [[255, 255, 255, 1]] });
    return layers;
  };
  /** Every colour the layers can add up to (one per gradient stop). */
  const composites = (layers) => {
    let results = [[0, 0, 0, 0]];
    for (let i = layers.length - 1; i >= 0; i -= 1) {
      results = layers[i].choices.flatMap((c) => results.map((below) => over(c, below)));
    }
    return results;
  };
  const opacityOf = (el) => {
    let o = 1;
    for (let node = el; node instanceof Element; node = node.parentElement) o *= Number(getComputedStyle(node).opacity);
    return o;
  };

  const dialogs = [...document.querySelectorAll("[role='dialog'][aria-modal='true']")];
  const scope = dialogs.at(-1) ?? document.body;
  const found = [];
  const seen = new Set();
  const walker = document.createTreeWalker(scope, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (!node.textContent.trim()) continue;
    // Emoji draw in their own colours, whatever the text colour says.
    if (/^[\p{Extended_Pictographic}\u{FE0F}\u{200D}\s]+$/u.test(node.textContent)) continue;
    const el = node.parentElement;
    if (!el || seen.has(el)) continue;
    seen.add(el);
    if (el.closest("[disabled], [aria-disabled='true'], option, script, style, title")) continue;
    const range = document.createRange();
    range.selectNodeContents(node);
    if ([...range.getClientRects()].every((r) => r.width === 0 || r.height === 0)) continue;
    const style = getComputedStyle(el);
    if (style.visibility !== "visible") continue;
    const opacity = opacityOf(el);
    if (opacity === 0) continue;
    const fg = rgba(style.color);
    if (fg[3] === 0) continue;
    const layers = backdrops(el);
    for (const bg of composites(layers)) {
      const text = [...fg.slice(0, 3), fg[3] * opacity];
      const drawn = over(text, bg);
      const r = ratio(drawn, bg);
      if (r < minimum) {
        found.push({
          text: node.textContent.trim().slice(0, 40),
          where: `${el.tagName.toLowerCase()}.${[...el.classList].join(".")}`.slice(0, 160),
          color: style.color,
          on: bg.slice(0, 3).map(Math.round).join(","),
          ratio: Math.round(r * 100) / 100,
        });
        break;
      }
    }
  }
  return found;
}

/** The texts of the window's current screen below 4.5:1, as lines for an assertion message. */
export async function lowContrast(app, minimum = 4.5) {
  const found = await app.browser.execute(lowContrastInPage, minimum);
  return found.map((f) => `${f.ratio}:1 "${f.text}" ${f.color} on rgb(${f.on}) — ${f.where}`);
}
