// The page served on this machine and driven in Debian's chromium, headless.
'use strict';
const fs = require('fs');
const path = require('path');
const {spawn} = require('child_process');
const puppeteer = require('puppeteer-core');
const {webDir, tempDir} = require('./programs');

const top = path.resolve(__dirname, '../..');
const chromium = process.env.HUEWARP_CHROMIUM || '/usr/bin/chromium';

// scripts/serve-web on a free port; resolves to {url, stop}.
function servePage() {
  return new Promise((resolve, reject) => {
    const server = spawn(path.join(top, 'scripts/serve-web'), ['0', webDir],
                         {stdio: ['ignore', 'pipe', 'inherit']});
    let text = '';
    server.stdout.on('data', (chunk) => {
      text += chunk;
      const found = text.match(/http:\/\/127\.0\.0\.1:\d+\//);
      if (found) resolve({url: found[0], stop: () => server.kill()});
    });
    server.on('exit', (code) => reject(new Error(`serve-web ended (${code}) before serving`)));
  });
}

// A fresh profile every time, and nothing that reaches out of the machine.
async function launchBrowser() {
  const profile = tempDir('huewarp-chromium-');
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: profile,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  return {
    browser,
    close: async () => {
      await browser.close();
      fs.rmSync(profile, {recursive: true, force: true});
    },
  };
}

// The keys of a key script ("{Enter}", "{Esc}", "{Right}", characters) as the page's key names.
const NamedKeys = {Enter: 'Enter', Esc: 'Escape', Right: 'ArrowRight', Left: 'ArrowLeft',
                   Up: 'ArrowUp', Down: 'ArrowDown', Backspace: 'Backspace'};

function parseKeys(script) {
  const keys = [];
  for (let i = 0; i < script.length; i++) {
    if (script[i] === '{') {
      const end = script.indexOf('}', i);
      const name = script.slice(i + 1, end);
      if (!NamedKeys[name]) throw new Error(`no such key in the tests: {${name}}`);
      keys.push({name: NamedKeys[name], script: `{${name}}`});
      i = end;
    } else {
      keys.push({text: script[i], script: script[i]});
    }
  }
  return keys;
}

// The page with its program, typed at as a person would, one key whenever the program waits
// for one (the handshake a headless key script's {await} makes).
class PageDriver {
  constructor(page) {
    this.page = page;
    this.waitsAtLastKey = 0;  // the program's waits for a key when the last key was typed
  }

  state() {
    return this.page.evaluate(() => ({...window.huewarp}));
  }

  // Resolves when the program waits for a key it has not been given.
  async untilWaitingForKey() {
    await this.page.waitForFunction(
        (seen) => window.huewarp.waitingForKey && window.huewarp.keyWaits > seen, {},
        this.waitsAtLastKey);
  }

  async press(key) {
    await this.page.focus('#screen');
    this.waitsAtLastKey = (await this.state()).keyWaits;
    await this.page.keyboard.press(key.name || key.text);
  }

  // Each key when the program waits for one.
  async type(script) {
    for (const key of parseKeys(script)) {
      await this.untilWaitingForKey();
      await this.press(key);
    }
  }

  async untilEnded() {
    await this.page.waitForFunction(() => window.huewarp.exitStatus !== null);
    return (await this.state()).exitStatus;
  }
}

// The native key script for the same keys: each waits for the program to wait for a key.
function awaitedScript(script) {
  return parseKeys(script).map((key) => `{await}${key.script}`).join('');
}

module.exports = {servePage, launchBrowser, PageDriver, parseKeys, awaitedScript};
