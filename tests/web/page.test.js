// Whole journeys through the web page in a real browser (Debian's chromium, headless): files
// dropped or chosen, the program typed at, the results downloaded and held byte for byte
// against what the native build writes for the same keys.
'use strict';
const assert = require('node:assert/strict');
const {test, before, after} = require('node:test');
const fs = require('fs');
const path = require('path');
const {spawnSync} = require('child_process');
const {native, samplePictures, readFolder, tempDir} = require('./programs');
const {servePage, launchBrowser, PageDriver, awaitedScript} = require('./browser');
const {encodePng, testPicture} = require('./pictures');

// Screenshots for a person to look at (and the README's picture of the page).
const shots = process.env.HUEWARP_WEB_SHOTS || path.resolve(__dirname, '../../build/web-shots');

let server;
let chromium;
let samples;

before(async () => {
  fs.mkdirSync(shots, {recursive: true});
  samples = samplePictures();
  server = await servePage();
  chromium = await launchBrowser();
});

after(async () => {
  if (chromium) await chromium.close();
  if (server) server.stop();
});

function pick(names) {
  return new Map(names.map((name) => [name, samples.get(name)]));
}

// The native program run with the same keys in a folder holding inputs, then the native export
// tool making the PNGs the page makes: every file the folder holds afterwards.
function nativeJourney(inputs, keys) {
  const dir = tempDir('huewarp-journey-');
  for (const [name, data] of inputs) fs.writeFileSync(path.join(dir, name), data);
  fs.writeFileSync(path.join(dir, 'EGA.PLT'), samples.get('EGA.PLT'));
  const run = spawnSync(native.huewarp,
                        ['--display=headless', '--quiet', `--keys=${awaitedScript(keys)}`],
                        {cwd: dir, encoding: 'utf8'});
  assert.equal(run.status, 0, `native run: ${run.stderr}`);
  for (const [picture, args] of [['PIC.BLD', []], ['OUT.BLD', []], ['MVGASCRN.RAW', ['--raw']]]) {
    if (!fs.existsSync(path.join(dir, picture))) continue;
    const png = picture.slice(0, picture.indexOf('.')).toLowerCase() + '.png';
    const made = spawnSync(native.exporter, [...args, picture, '--aspect', '-o', png], {cwd: dir});
    assert.equal(made.status, 0, `native export of ${picture}`);
  }
  const files = readFolder(dir);
  fs.rmSync(dir, {recursive: true, force: true});
  return files;
}

// A page with the program at its title screen, every later request refused: what it does from
// here on it does without the network. silent: a browser without sound.
async function openPage({silent = false} = {}) {
  const page = await chromium.browser.newPage();
  if (silent) {
    await page.evaluateOnNewDocument(() => {
      delete window.AudioContext;
      delete window.webkitAudioContext;
    });
  }
  await page.setViewport({width: 1360, height: 1100});
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  await page.goto(server.url);
  const driver = new PageDriver(page);
  await driver.untilWaitingForKey();
  await page.setOfflineMode(true);
  // Every flash of the frame round the screen (the visual bell), however short.
  await page.evaluate(() => {
    window.flashes = 0;
    new MutationObserver(() => {
      if (document.getElementById('frame').classList.contains('bell')) window.flashes++;
    }).observe(document.getElementById('frame'), {attributes: true});
  });
  return {page, driver, problems};
}

// Files dropped on an element of the page, as a person drags them from a file manager.
async function dropFiles(page, selector, files) {
  await page.evaluate((target, entries) => {
    const dropped = new DataTransfer();
    for (const [name, base64] of entries) {
      dropped.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name));
    }
    document.querySelector(target).dispatchEvent(
        new DragEvent('drop', {dataTransfer: dropped, bubbles: true, cancelable: true}));
  }, selector, [...files].map(([name, data]) => [name, Buffer.from(data).toString('base64')]));
}

// A key the program refuses with a beep: heard, or seen where the browser has no sound.
async function beepsOnce(driver, key, heard) {
  // The page wakes its sound at the first key; the browser starts it a moment later.
  if (heard) await driver.page.waitForFunction(() => audio && audio.state === 'running');
  const before = await driver.state();
  await driver.type(key);
  await driver.untilWaitingForKey();
  const after = await driver.state();
  const flashes = await driver.page.evaluate(() => window.flashes);
  assert.deepEqual([after.tones - before.tones, after.bells - before.bells, flashes],
                   heard ? [1, 0, 0] : [0, 1, 1]);
}

// Downloads land in a folder of their own; resolves when count of them are complete.
async function catchDownloads(page) {
  const folder = tempDir('huewarp-downloads-');
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior',
                     {behavior: 'allow', downloadPath: folder, eventsEnabled: true});
  const names = new Map();
  const done = [];
  let waiting = null;
  session.on('Browser.downloadWillBegin', (e) => names.set(e.guid, e.suggestedFilename));
  session.on('Browser.downloadProgress', (e) => {
    if (e.state !== 'completed') return;
    done.push(names.get(e.guid));
    if (waiting && done.length >= waiting.count) waiting.resolve();
  });
  return {
    folder,
    until: (count) => new Promise((resolve) => {
      waiting = {count, resolve};
      if (done.length >= count) resolve();
    }),
    done,
  };
}

// The result rows, once every picture's PNG is made.
async function resultNames(page, count) {
  await page.waitForFunction(
      (n) => document.querySelectorAll('#result-list li').length === n &&
          document.querySelectorAll('#result-list img').length === n / 3,
      {timeout: 20000}, count).catch(async (error) => {
    const shown = await page.evaluate(() => document.getElementById('result-list').textContent +
                                      '\n' + document.getElementById('log').textContent);
    throw new Error(`${error.message}; the page shows: ${shown}`);
  });
  return page.$$eval('#result-list button', (buttons) =>
    buttons.map((b) => b.textContent.replace(/^Download /, '')));
}

function assertSameBytes(actual, expected, what) {
  assert.ok(expected, `${what}: the native build wrote no such file`);
  assert.ok(Buffer.compare(Buffer.from(actual), expected) === 0,
            `${what}: ${actual.length} bytes differ from the native ${expected.length}`);
}

test('a capture chosen, a refused key heard, converted with a look mid-pass, rendered at 800x600 and ' +
     'downloaded file by file: every file as the native build writes it', async () => {
  const inputs = pick(['EGA350SC.001', 'EGAPAL16.001']);
  const keys = ' ZE{Enter}PIC{Enter}40{Enter}A{Enter}Y{Esc}YFn';
  const expected = nativeJourney(inputs, keys);
  const {page, driver, problems} = await openPage();

  // The screen is 4:3 at a whole multiple of 640x480 and lets the keyboard leave it.
  const shape = await page.$eval('#screen', (c) => [c.clientWidth, c.clientHeight]);
  assert.equal(shape[0] % 640, 0);
  assert.equal(shape[0] * 3, shape[1] * 4);
  await page.focus('#screen');
  await page.keyboard.press('Tab');
  assert.notEqual(await page.evaluate(() => document.activeElement.id), 'screen');

  const folder = tempDir('huewarp-chosen-');
  for (const [name, data] of inputs) fs.writeFileSync(path.join(folder, name), data);
  const chooser = await page.$('#choose');
  await chooser.uploadFile(...[...inputs.keys()].map((name) => path.join(folder, name)));
  await page.waitForFunction(() => document.getElementById('disk').textContent.includes('EGAPAL16'));

  await driver.type(' ');
  await beepsOnce(driver, 'Z', true);  // no such source: a beep, heard after a key
  await driver.type('E{Enter}PIC{Enter}40{Enter}A{Enter}Y{Esc}');
  // The passes run; once a fifth of the rows show something, Esc stops them at the abort prompt.
  await page.waitForFunction(() => {
    const c = document.getElementById('screen');
    if (c.width !== 320 || c.height !== 200) return false;
    const d = c.getContext('2d').getImageData(0, 0, 320, 200).data;
    let rows = 0;
    for (let y = 16; y < 200; y++) {
      for (let x = 0; x < 320; x++) {
        const i = (y * 320 + x) * 4;
        if (d[i] || d[i + 1] || d[i + 2]) {
          rows++;
          break;
        }
      }
    }
    return rows >= 40;
  }, {polling: 'raf'});
  await page.keyboard.press('Escape');
  await driver.untilWaitingForKey();
  await page.screenshot({path: path.join(shots, 'page-during-pass.png')});
  await page.evaluate(() => {
    window.midPass = document.getElementById('screen').getContext('2d')
        .getImageData(0, 0, 320, 200).data;
  });
  await driver.type('n');
  // At the save question the picture is whole: the look mid-pass showed part of it.
  await driver.untilWaitingForKey();
  const shown = await page.evaluate(() => {
    const whole = document.getElementById('screen').getContext('2d')
        .getImageData(0, 0, 320, 200).data;
    let drawn = 0;
    let same = 0;
    for (let i = 320 * 16 * 4; i < whole.length; i += 4) {
      if (!(whole[i] || whole[i + 1] || whole[i + 2])) continue;
      drawn++;
      if (whole[i] === midPass[i] && whole[i + 1] === midPass[i + 1] &&
          whole[i + 2] === midPass[i + 2]) {
        same++;
      }
    }
    return same / drawn;
  });
  assert.ok(shown > 0.05 && shown < 0.95, `mid-pass showed ${shown} of the picture`);

  // The results are listed while the program still runs, as soon as it has written them.
  await driver.type('YF');
  await driver.untilWaitingForKey();
  const names = await resultNames(page, 6);
  assert.deepEqual([...names].sort(),
                   ['MVGASCRN.PLT', 'MVGASCRN.RAW', 'PIC.BLD', 'PIC.PLT', 'mvgascrn.png',
                    'pic.png']);
  await page.screenshot({path: path.join(shots, 'page-results.png'), fullPage: true});
  await driver.type('n');
  assert.equal(await driver.untilEnded(), 0);

  // Leaving with results not downloaded is questioned.
  const question = new Promise((resolve) => page.once('dialog', async (dialog) => {
    await dialog.dismiss();
    resolve(dialog.type());
  }));
  await page.evaluate(() => setTimeout(() => location.reload(), 0));
  assert.equal(await question, 'beforeunload');

  // Every download button pressed from the keyboard, back to back.
  const downloads = await catchDownloads(page);
  const buttons = await page.$$('#result-list button');
  for (const button of buttons) {
    await button.focus();
    await page.keyboard.press('Enter');
  }
  await downloads.until(names.length);
  const got = readFolder(downloads.folder);
  assert.deepEqual([...got.keys()].sort(), [...names].sort());
  for (const [name, data] of got) assertSameBytes(data, expected.get(name), name);

  // A new run starts with the page's files: the result written before blocks its name.
  await page.focus('#restart');
  await page.keyboard.press('Enter');
  await driver.type(' E{Enter}');
  await beepsOnce(driver, 'PIC{Enter}', true);
  assert.equal((await driver.state()).runs, 2);
  assert.deepEqual(problems, []);
  await page.close();
});

test('a GIF dropped in a browser without sound, a refused key seen, converted, rendered at 800x600 and ' +
     'downloaded as one zip: every entry as the native build writes it', async () => {
  const inputs = pick(['SPHERES.GIF']);
  const keys = ' ZG{Enter}OUT{Enter}40{Enter}A{Enter}Y{Esc}YFn';
  const expected = nativeJourney(inputs, keys);
  const {page, driver, problems} = await openPage({silent: true});

  await dropFiles(page, '#drop', inputs);
  await page.waitForFunction(() => document.getElementById('disk').textContent.includes('SPHERES'));

  await driver.type(' ');
  await beepsOnce(driver, 'Z', false);  // no sound here: the frame flashes

  await driver.type('G{Enter}OUT{Enter}40{Enter}A{Enter}Y{Esc}YFn');
  assert.equal(await driver.untilEnded(), 0);
  const names = await resultNames(page, 6);

  const downloads = await catchDownloads(page);
  await page.focus('#download-all');
  await page.keyboard.press('Enter');
  await downloads.until(1);
  assert.deepEqual(downloads.done, ['huewarp-results.zip']);
  const listed = spawnSync('python3', ['-c', `
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    assert z.testzip() is None, "a CRC does not match"
    for info in z.infolist():
        open(sys.argv[2] + "/" + info.filename, "wb").write(z.read(info))
        print(info.filename)
`, path.join(downloads.folder, 'huewarp-results.zip'), downloads.folder], {encoding: 'utf8'});
  assert.equal(listed.status, 0, listed.stderr);
  const entries = listed.stdout.trim().split('\n');
  assert.deepEqual([...entries].sort(), [...names].sort());
  assert.deepEqual([...entries].sort(),
                   ['MVGASCRN.PLT', 'MVGASCRN.RAW', 'OUT.BLD', 'OUT.PLT', 'mvgascrn.png',
                    'out.png']);
  const unpacked = readFolder(downloads.folder);
  for (const name of entries) assertSameBytes(unpacked.get(name), expected.get(name), name);

  // Everything is downloaded: the page can go without a question.
  let question = null;
  page.once('dialog', (dialog) => {
    question = dialog.type();
    dialog.dismiss();
  });
  await page.setOfflineMode(false);
  await page.reload();
  assert.equal(question, null);
  assert.deepEqual(problems, []);
  await page.close();
});

// The results the page lists now (once their PNGs are made): name -> bytes.
async function listedResults(page, count) {
  await resultNames(page, count);
  const listed = await page.evaluate(() => results().map((r) => [r.name, [...r.data]]));
  return new Map(listed.map(([name, data]) => [name, Buffer.from(data)]));
}

test('a PNG dropped into the preparation, made an EGA capture and a GIF from the keyboard, each ' +
     'converted: the prepared files and the results as the native build makes them', async () => {
  const picture = encodePng(480, 360, testPicture(480, 360, {seed: 3}));
  // A palette file without its capture: the capture made takes the next number, 005.
  const lonePalette = new Map([['EGAPAL16.004', samples.get('EGAPAL16.001')]]);
  const forms = [
    {fields: {kind: 'ega', dither: '0.8'}, args: ['--as', 'ega', '--dither', '0.8'],
     names: ['EGA350SC.005', 'EGAPAL16.005'],
     keys: ' E{Enter}PIC{Enter}40{Enter}A{Enter}Y{Esc}YQn', results: ['PIC.BLD', 'PIC.PLT', 'pic.png']},
    {fields: {kind: 'gif', colours: '8', dither: '0.5', width: '320', height: '240'},
     args: ['--as', 'gif', '--colours', '8', '--dither', '0.5', '--size', '320x240'],
     names: ['today.gif'],
     keys: ' G{Enter}OUT{Enter}40{Enter}A{Enter}Y{Esc}YQn', results: ['OUT.BLD', 'OUT.PLT', 'out.png']},
  ];

  // Natively: the command on the PNG, into a folder that holds what the page's disk holds.
  const pictureDir = tempDir('huewarp-picture-');
  const folder = tempDir('huewarp-prepared-');
  fs.writeFileSync(path.join(pictureDir, 'today.png'), picture);
  fs.writeFileSync(path.join(folder, 'EGA.PLT'), samples.get('EGA.PLT'));
  fs.writeFileSync(path.join(folder, 'EGAPAL16.004'), lonePalette.get('EGAPAL16.004'));
  for (const form of forms) {
    const made = spawnSync(native.prepare, [path.join(pictureDir, 'today.png'), ...form.args, folder],
                           {encoding: 'utf8'});
    assert.equal(made.status, 0, made.stderr);
  }
  const prepared = readFolder(folder);
  fs.rmSync(pictureDir, {recursive: true, force: true});
  fs.rmSync(folder, {recursive: true, force: true});

  const {page, driver, problems} = await openPage();
  await dropFiles(page, '#drop', lonePalette);
  // What the browser cannot decode is said, and nothing is made of it.
  await dropFiles(page, '#prepare-drop', [['broken.png', picture.subarray(0, 40)]]);
  await page.focus('#prepare-button');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.huewarp.prepared === 1);
  assert.match(await page.$eval('#prepare-status', (s) => s.textContent),
               /broken\.png is no picture this browser shows/);
  const diskBefore = await page.evaluate(() => [...disk.keys()].sort());
  assert.deepEqual(diskBefore, ['EGA.PLT', 'EGAPAL16.004']);

  await dropFiles(page, '#prepare-drop', [['today.png', picture]]);
  await page.waitForFunction(
      () => document.getElementById('prepare-name').textContent.includes('today.png'));
  for (const [i, form] of forms.entries()) {
    await page.select('#prepare-kind', form.fields.kind);
    for (const field of ['colours', 'dither', 'width', 'height']) {
      if (!form.fields[field]) continue;
      await page.$eval(`#prepare-${field}`, (input) => input.select());
      await page.keyboard.type(form.fields[field]);
    }
    await page.focus('#prepare-button');
    await page.keyboard.press('Enter');
    await page.waitForFunction((n) => window.huewarp.prepared === n, {}, i + 2);
    const status = await page.$eval('#prepare-status', (s) => s.textContent);
    for (const name of form.names) {
      assert.ok(status.includes(name), `the form says ${status}`);
      const made = await page.evaluate((n) => disk.has(n) && [...disk.get(n).data], name);
      assert.ok(made, `${name} is not on the page's disk`);
      assertSameBytes(made, prepared.get(name), name);
    }
  }

  // The program, already at its title screen, finds them in its folder.
  for (const [i, form] of forms.entries()) {
    if (i > 0) {
      await page.focus('#restart');
      await page.keyboard.press('Enter');
    }
    await driver.type(form.keys);
    assert.equal(await driver.untilEnded(), 0);
    const inputs = new Map([...lonePalette, ...form.names.map((n) => [n, prepared.get(n)])]);
    const expected = nativeJourney(inputs, form.keys);
    const listed = await listedResults(page, 3 * (i + 1));
    for (const name of form.results) assertSameBytes(listed.get(name), expected.get(name), name);
  }
  await page.screenshot({path: path.join(shots, 'page-prepared.png'), fullPage: true});
  assert.deepEqual(problems, []);
  await page.close();
});
