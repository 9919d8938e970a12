// How long the 320x200 run (the four passes) and the 800x600 rendering take in the web page
// against the native build, unpaced, from the samples' SPHERES.GIF (cutoff 40, 2x2 blocks), and
// how long huewarp-prepare takes to make a GIF of a 12-megapixel photo in the page and natively.
// Run by hand once scripts/test-web has built everything (and the release build has its
// benchmarks):  node bench/web_timing.js [REPEATS]
//   page:   in Debian's chromium, from the key that starts the work to the program's next wait
//           for a key, as the page sees them (the screen drawn as the work goes);
//   node:   the same program and backend under node, with a page that draws nothing;
//   native: generation_bench's BM_GenerationPassesFromFile and BM_Secondary800x600 (CPU time);
//   prepare: bench/prepare_photo's JPEG, in the page from the Prepare button to the files on the
//           page's disk (the browser's decoding included), natively the command's wall time.
// The best of REPEATS (default 9) runs each.
'use strict';
const fs = require('fs');
const path = require('path');
const {spawnSync} = require('child_process');
const web = path.resolve(__dirname, '../tests/web');
const {native, webDir, nativeDir, samplePictures, tempDir} = require(path.join(web, 'programs'));
const {servePage, launchBrowser, PageDriver, parseKeys} = require(path.join(web, 'browser'));

const repeats = Number(process.argv[2] || 9);
const samples = samplePictures();
const files = new Map(['SPHERES.GIF', 'EGA.PLT'].map((n) => [n, samples.get(n)]));
const toPalette = ' G{Enter}OUT{Enter}40{Enter}A{Enter}Y';
const best = (values) => Math.min(...values);

// The work from the key that starts it (the palette editor's Esc, then F at the secondary
// menu) to the next wait for a key.
async function inPage() {
  const server = await servePage();
  const chromium = await launchBrowser();
  const out = {passes: [], rendering: []};
  try {
    for (let i = 0; i < repeats; i++) {
      const page = await chromium.browser.newPage();
      await page.goto(server.url);
      const driver = new PageDriver(page);
      await driver.untilWaitingForKey();
      await page.evaluate(async (entries) => {
        document.getElementById('paced').checked = false;  // from the next run on
        await addFiles(entries.map(([name, bytes]) => new File([Uint8Array.from(bytes)], name)));
      }, [...files].map(([name, data]) => [name, [...data]]));
      await driver.type(' Qn');
      await driver.untilEnded();
      await page.click('#restart');
      const took = async (keys) => {
        await driver.type(keys);
        await driver.untilWaitingForKey();
        return page.evaluate(() => window.huewarp.lastWaitAt - window.huewarp.lastKeyAt);
      };
      await driver.type(toPalette);
      out.passes.push(await took('{Esc}'));
      await driver.type('Y');
      out.rendering.push(await took('F'));
      if (!(await page.evaluate(() => disk.has('MVGASCRN.RAW')))) throw new Error('no rendering');
      await page.close();
    }
  } finally {
    await chromium.close();
    server.stop();
  }
  return {passes: best(out.passes), rendering: best(out.rendering)};
}

// The page's program under node with a page that shows nothing and types each key as soon as
// the program waits for one.
async function underNode() {
  process.on('unhandledRejection', (e) => {
    if (!e || e.name !== 'ExitStatus') throw e;
  });
  const factory = require(path.join(webDir, 'huewarp.js'));
  const wasmBinary = fs.readFileSync(path.join(webDir, 'huewarp.wasm'));
  const out = {passes: [], rendering: []};
  const keyNames = {'{Enter}': 'Enter', '{Esc}': 'Escape'};
  for (let i = 0; i < repeats; i++) {
    const keys = parseKeys(`${toPalette}{Esc}YFn`).map((k) => keyNames[k.script] || k.text);
    const times = [];
    let module = null;
    let pending = null;
    let keyAt = 0;
    // exit() throws ExitStatus from the end of a wait; the module's own handler would rethrow it.
    const events = ['uncaughtException', 'unhandledRejection'];
    const before = events.map((event) => new Set(process.listeners(event)));
    const ended = new Promise((resolve) => {
      const huewarpPage = {
        present() {},
        beep() {},
        wait: () => new Promise((resolve) => {
          pending = resolve;
          setImmediate(() => pending && pending());
        }),
        waitingForKey(waiting) {
          if (!waiting) return;
          const now = performance.now();
          if (keyAt) times.push(now - keyAt);
          setImmediate(() => {
            const key = keys.shift();
            if (key === undefined) return;
            const size = module.lengthBytesUTF8(key) + 1;
            const text = module._malloc(size);
            module.stringToUTF8(key, text, size);
            keyAt = performance.now();
            module._huewarp_page_key(text, 0);
            module._free(text);
            if (pending) pending();
          });
        },
      };
      factory({wasmBinary, huewarpPage, print() {}, printErr() {}, onExit: resolve,
               quit: (status, toThrow) => {
                 throw toThrow;
               }}).then((m) => {
        module = m;
        m.FS.mkdir('/work');
        m.FS.chdir('/work');
        for (const [name, data] of files) m.FS.writeFile(name, data);
        m.callMain(['--no-delay']);
      });
    });
    events.forEach((event, i) => process.listeners(event).forEach((handler) => {
      if (!before[i].has(handler)) process.off(event, handler);
    }));
    await ended;
    // The waits after Esc (the save question) and after F (the work files question).
    const count = parseKeys(toPalette).length;
    out.passes.push(times[count]);
    out.rendering.push(times[count + 2]);
  }
  return {passes: best(out.passes), rendering: best(out.rendering)};
}

function nativeBench() {
  const bench = path.join(nativeDir, 'bench/generation_bench');
  if (!fs.existsSync(bench)) return null;
  const dir = tempDir('huewarp-bench-');
  for (const [name, data] of samples) fs.writeFileSync(path.join(dir, name), data);
  const ran = spawnSync(bench, [`--benchmark_repetitions=${repeats}`, '--benchmark_format=json',
                                '--benchmark_filter=PassesFromFile|Secondary800x600'],
                        {env: {...process.env, HUEWARP_SAMPLES: dir}, encoding: 'utf8'});
  fs.rmSync(dir, {recursive: true, force: true});
  const runs = JSON.parse(ran.stdout).benchmarks.filter((b) => b.run_type === 'iteration');
  const cpu = (name) => best(runs.filter((b) => b.name.includes(name)).map((b) => b.cpu_time));
  return {passes: cpu('PassesFromFile'), rendering: cpu('Secondary800x600')};
}

async function preparePhoto() {
  const maker = path.join(nativeDir, 'bench/prepare_photo');
  if (!fs.existsSync(maker)) return null;
  const dir = tempDir('huewarp-photo-');
  const photo = path.join(dir, 'photo.jpg');
  spawnSync(maker, [photo]);
  const out = {page: [], native: []};
  const server = await servePage();
  const chromium = await launchBrowser();
  try {
    const page = await chromium.browser.newPage();
    await page.goto(server.url);
    await new PageDriver(page).untilWaitingForKey();
    await page.evaluate((base64) => {
      choosePicture(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], 'photo.jpg',
                             {type: 'image/jpeg'}));
    }, fs.readFileSync(photo).toString('base64'));
    for (let i = 0; i < repeats; i++) {
      out.page.push(await page.evaluate(async () => {
        const before = window.huewarp.prepared;
        const start = performance.now();
        document.getElementById('prepare-button').click();
        while (window.huewarp.prepared === before) await new Promise((r) => setTimeout(r, 2));
        return performance.now() - start;
      }));
    }
  } finally {
    await chromium.close();
    server.stop();
  }
  for (let i = 0; i < repeats; i++) {
    const folder = tempDir('huewarp-prepared-');
    const start = process.hrtime.bigint();
    spawnSync(native.prepare, [photo, folder]);
    out.native.push(Number(process.hrtime.bigint() - start) / 1e6);
    fs.rmSync(folder, {recursive: true, force: true});
  }
  fs.rmSync(dir, {recursive: true, force: true});
  return {page: best(out.page), native: best(out.native)};
}

(async () => {
  // WEB_TIMING_ONLY=node (or page, native, prepare) measures that one alone.
  const only = process.env.WEB_TIMING_ONLY;
  const results = {};
  if (!only || only === 'page') results.page = await inPage();
  if (!only || only === 'node') results.node = await underNode();
  if (!only || only === 'native') results.native = nativeBench();
  const prepared = !only || only === 'prepare' ? await preparePhoto() : undefined;
  for (const [where, t] of Object.entries(results)) {
    if (!t) {
      console.log(`${where}: build the release preset with -DHUEWARP_BENCH=ON`);
      continue;
    }
    console.log(`${where.padEnd(7)} 320x200 run ${t.passes.toFixed(2).padStart(7)} ms   ` +
                `800x600 rendering ${t.rendering.toFixed(2).padStart(7)} ms`);
  }
  if (prepared === null) console.log('prepare: build the release preset with -DHUEWARP_BENCH=ON');
  if (prepared) {
    console.log(`prepare 12-megapixel JPEG to a GIF: page ${prepared.page.toFixed(0)} ms, ` +
                `native ${prepared.native.toFixed(0)} ms`);
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
