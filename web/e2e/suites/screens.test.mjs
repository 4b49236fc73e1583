// Every screen at the window's two sizes (1200 × 800 as it opens, 800 × 600 its smallest), in
// the light and the dark scheme: each is drawn into build/e2e/screens/ to be looked at, and
// every text on it must stand out from what it is drawn on by at least 4.5:1 (WCAG AA).
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { journey } from "../lib/journey.mjs";
import { lowContrast } from "../lib/contrast.mjs";
import { go, makeSampleData, ROUTE_SCREENS, START_SCREENS, unlockNow } from "../lib/screens.mjs";

const SIZES = [
  [1200, 800],
  [800, 600],
];

let data;

async function resize(app, [width, height]) {
  await app.browser.setWindowSize(width, height);
  await app.browser.waitUntil(() => app.browser.execute((w) => Math.abs(window.innerWidth - w) < 40, width), {
    timeout: 5000,
    timeoutMsg: `the window did not become ${width} wide`,
  });
}

/** Draws the screen at both sizes and answers its texts below 4.5:1 at either. */
async function look(app, name, theme) {
  const low = new Set();
  for (const size of SIZES) {
    await resize(app, size);
    await app.screenshot(`${theme}-${size[0]}x${size[1]}-${name}`);
    for (const line of await lowContrast(app)) low.add(line);
  }
  await resize(app, SIZES[0]);
  return [...low];
}

function screenSteps(step, screens, theme) {
  for (const screen of screens) {
    step(
      `${theme}: ${screen.name} reads at 4.5:1 or more`,
      async (app) => {
        await screen.open(app, data);
        const low = await look(app, screen.name, theme);
        assert.deepEqual(low, [], `texts below 4.5:1 on ${screen.name} (${theme}):\n${low.join("\n")}`);
      },
      { keepGoing: true },
    );
  }
}

/** A PNG as width, height and RGB bytes (through the PPM form `convert` writes). */
function readImage(path) {
  const ppm = execFileSync("convert", [path, "ppm:-"], { maxBuffer: 64 * 1024 * 1024 });
  // "P6\n<w> <h>\n<max>\n" then the pixels; header fields are separated by white space.
  const fields = [];
  let at = 0;
  while (fields.length < 4) {
    while (/\s/.test(String.fromCharCode(ppm[at]))) at += 1;
    const start = at;
    while (!/\s/.test(String.fromCharCode(ppm[at]))) at += 1;
    fields.push(ppm.subarray(start, at).toString());
  }
  return { width: Number(fields[1]), height: Number(fields[2]), pixels: ppm.subarray(at + 1) };
}

/** The share of dark pixels inside a drawn field, its border and picker button left out. */
async function inkOf(app, el, name) {
  const image = readImage(await app.screenshot(name));
  const r = await app.browser.execute((el) => {
    const b = el.getBoundingClientRect();
    const s = devicePixelRatio;
    return { x: Math.round(b.x * s), y: Math.round(b.y * s), w: Math.round(b.width * s), h: Math.round(b.height * s) };
  }, el);
  let dark = 0;
  let all = 0;
  for (let y = r.y + 6; y < r.y + r.h - 6; y += 1) {
    for (let x = r.x + 6; x < r.x + r.w - 48; x += 1) {
      const i = (y * image.width + x) * 3;
      const grey = 0.2126 * image.pixels[i] + 0.7152 * image.pixels[i + 1] + 0.0722 * image.pixels[i + 2];
      all += 1;
      if (grey < 0.88 * 255) dark += 1;
    }
  }
  return dark / all;
}

journey("screens", (step) => {
  step("the window opens at 1200 × 800", async (app) => {
    await resize(app, SIZES[0]);
  });

  screenSteps(step, START_SCREENS, "light");

  step("unlock and sample records", async (app) => {
    await unlockNow(app);
    data = await makeSampleData(app);
  });

  step(
    "an empty date field shows its MM/DD/YYYY outline, a typed one the date",
    async (app) => {
      await go(app, `/trust/${data.trustId}/amendments/new`);
      const field = await app.field("Effective Date");
      assert.equal(await field.getValue(), "");
      assert.equal(await field.getAttribute("placeholder"), "MM/DD/YYYY");
      await inkOf(app, field, "date-empty");
      const today = new Date().toISOString().slice(0, 10);
      await app.pick("Effective Date", today);
      const [year, month, day] = today.split("-");
      assert.equal(await field.getValue(), `${month}/${day}/${year}`);
      const chosen = await inkOf(app, field, "date-chosen");
      assert.ok(chosen > 0.02, `the typed date is drawn (${chosen})`);
    },
    { keepGoing: true },
  );

  step(
    "the audit log's Refresh stays on one line at both sizes",
    async (app) => {
      await go(app, "/settings");
      const refresh = await app.find("button", "Refresh");
      for (const size of SIZES) {
        await resize(app, size);
        const lines = await app.browser.execute((el) => {
          const range = document.createRange();
          range.selectNodeContents(el);
          return new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size;
        }, refresh);
        assert.equal(lines, 1, `"Refresh" is drawn on ${lines} lines at ${size.join(" × ")}`);
      }
      await resize(app, SIZES[0]);
    },
    { keepGoing: true },
  );

  screenSteps(step, ROUTE_SCREENS, "light");

  step("switch to the dark scheme", async (app) => {
    await go(app, "/");
    await app.click("button", "Switch to Dark Mode");
    await app.find("button", "Switch to Light Mode");
  });

  screenSteps(step, ROUTE_SCREENS, "dark");
});
