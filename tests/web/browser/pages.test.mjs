// The pages of sorva_web in Debian's chromium, driven by playwright-core: sign in, a day, the channel filter,
// playback (the audio element plays and its time advances) of a WAV-served and of an MPEG Layer-3 row, seeking,
// speed, download, a comment changed by a supervisor and refused to a listener, the live view showing a channel
// of a running recorder's virtual card start recording; screenshots at desktop and phone width in English and
// Russian.
//
// node pages.test.mjs BIN_DIR SCREENSHOT_DIR  (the service, sorvactl; a temporary home of its own)

import { chromium } from 'playwright-core';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import assert from 'node:assert/strict';
import { writeStereoWav } from './sound.mjs';

const [binDir, shotDir] = process.argv.slice(2);
fs.mkdirSync(shotDir, { recursive: true });
const home = fs.mkdtempSync(path.join(os.tmpdir(), 'sorva-web-browser-'));
const runtime = path.join(home, 'run');
fs.mkdirSync(runtime, { mode: 0o700 });
const env = { ...process.env, SORVA_HOME: home, XDG_CONFIG_HOME: path.join(home, 'config'), XDG_RUNTIME_DIR: runtime };
const tool = (args, input) => execFileSync(path.join(binDir, 'sorvactl'), args, { env, input, encoding: 'utf8' });

function which(name) {
  for (const dir of (process.env.PATH || '').split(':')) {
    const p = path.join(dir, name);
    if (fs.existsSync(p)) return p;
  }
  throw new Error(name + ' is not on PATH (scripts/setup installs it)');
}

// Two calls packed into the rings of channels 1 (raw PCM) and 2 (MPEG Layer-3), listed in a day table, and two
// accounts.
function makeRecords() {
  execFileSync(path.join(binDir, 'web_browser_fixture'), [home], { env });
  tool(['web', 'user', 'add', 'super', '--role', 'supervisor'], 'super secret\n');
  tool(['web', 'user', 'add', 'lis', '--role', 'listener', '--channels', '1'], 'listen only\n');
}

function startService() {
  const p = spawn(path.join(binDir, 'sorva_web'), ['--listen', '127.0.0.1:0'], { env, stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    let out = '';
    p.stdout.on('data', (d) => {
      out += d;
      const m = /listening on (http:\/\/127\.0\.0\.1:[0-9]+)/.exec(out);
      if (m) resolve({ p, url: m[1] });
    });
    p.on('exit', (code) => reject(new Error('sorva_web ended with ' + code)));
  });
}

// 2 s of silence, then 4 s of a tone on the left line (channel 1); the right line silent.
function writeToneWav(file) {
  writeStereoWav(file, 6, (i, rate) => (i >= 2 * rate ? Math.round(128 + 100 * Math.sin((2 * Math.PI * 440 * i) / rate)) : 128), () => 128);
}

// A headless recorder in a home of its own whose card slot 0 plays the tone in real time, both channels
// recording automatically; it shares the web service's runtime folder, as the installed units do.
function startRecorder() {
  const recHome = path.join(home, 'recorder') + '/';
  fs.mkdirSync(path.join(recHome, 'config'), { recursive: true });
  const tone = path.join(recHome, 'tone.wav');
  writeToneWav(tone);
  fs.writeFileSync(path.join(recHome, 'Sorva_VX.CFQ'),
    '[<Sorvane>\\Cfg]\nnChnl=2\n[Cfg.recMinLen]\n1=1\n2=1\n[Cfg.VX.RecState]\n1=1\n2=1\n' +
    '[Cfg.VX]\nDevFile0=' + tone + '\nDevFileSpeed0=1\nDevFileLoop0=1\n');
  const recEnv = { ...env, SORVA_HOME: recHome, XDG_CONFIG_HOME: path.join(recHome, 'config'), LC_ALL: 'C', QT_QPA_PLATFORM: 'offscreen' };
  return spawn(path.join(binDir, 'Sorva_VX'), ['--headless'], { env: recEnv, stdio: ['ignore', 'ignore', 'inherit'] });
}

async function signIn(page, user, password) {
  await page.fill('#user', user);
  await page.fill('#password', password);
  await page.click('#login-form button[type=submit]');
  await page.waitForSelector('#day-list a');
}

async function main() {
  makeRecords();
  const service = await startService();
  let recorder = null;
  const browser = await chromium.launch({
    executablePath: which('chromium'),
    args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required', '--mute-audio'],
  });
  try {
    const context = await browser.newContext({ acceptDownloads: true, bypassCSP: true, // the test's own probes are evaluated scripts
       viewport: { width: 1280, height: 800 } });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    await page.goto(service.url + '/');
    await page.waitForSelector('#login:not([hidden])');

    // A wrong password is refused with the page's text.
    await page.fill('#user', 'super');
    await page.fill('#password', 'wrong password');
    await page.click('#login-form button[type=submit]');
    await page.waitForFunction(() => document.getElementById('login-error').textContent.length > 0);

    await signIn(page, 'super', 'super secret');
    assert.match(await page.textContent('#day-list'), /2026-12-14\s*2/);

    // Search across all days: a word of a comment finds its call, which opens from the list.
    await page.fill('#s-text', 'first');
    await page.click('#search-form button[type=submit]');
    await page.waitForFunction(() => document.querySelectorAll('#search-table tbody tr').length === 1);
    assert.match(await page.textContent('#search-table tbody'), /first call/);
    await page.click('#search-table tbody tr');
    await page.waitForFunction(() => location.hash === '#/call/12.14.26/0');
    await page.goto(service.url + '/#/days');
    await page.waitForSelector('#day-list a');
    await page.click('#day-list a');
    await page.waitForSelector('#call-table tbody tr');
    assert.equal(await page.locator('#call-table tbody tr').count(), 2);

    // The channel filter, by keyboard.
    await page.selectOption('#f-channel', '2');
    await page.press('#f-channel', 'Enter');
    await page.click('#filter button[type=submit]');
    await page.waitForFunction(() => document.querySelectorAll('#call-table tbody tr').length === 1);
    assert.match(await page.textContent('#call-table tbody'), /2345/);
    await page.selectOption('#f-channel', '');
    await page.click('#filter button[type=submit]');
    await page.waitForFunction(() => document.querySelectorAll('#call-table tbody tr').length === 2);

    // Open the first call from the keyboard.
    await page.focus('#call-table tbody tr');
    await page.keyboard.press('Enter');
    await page.waitForSelector('#call:not([hidden])');
    await page.waitForFunction(() => document.getElementById('audio').readyState >= 1);

    // Play: the element reaches "playing" and its time advances.
    const playing = page.evaluate(() => new Promise((resolve) => document.getElementById('audio').addEventListener('playing', () => resolve(true), { once: true })));
    await page.click('#play');
    assert.equal(await playing, true);
    await page.waitForFunction(() => document.getElementById('audio').currentTime > 0.5);
    // Speed.
    await page.selectOption('#speed', '2');
    assert.equal(await page.evaluate(() => document.getElementById('audio').playbackRate), 2);
    // Seek to the middle.
    await page.evaluate(() => { const s = document.getElementById('seek'); s.value = '500'; s.dispatchEvent(new Event('input')); });
    await page.waitForFunction(() => Math.abs(document.getElementById('audio').currentTime - 4) < 1.5);
    await page.click('#play'); // pause
    await page.waitForFunction(() => document.getElementById('audio').paused);

    // Download as WAV.
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#dl-wav')]);
    const saved = path.join(home, 'downloaded.wav');
    await download.saveAs(saved);
    assert.equal(fs.readFileSync(saved).subarray(0, 4).toString(), 'RIFF');
    assert.match(download.suggestedFilename(), /Ch=01\.WAV$/);

    // The MPEG Layer-3 row plays too (its ring's own frames, served as audio/mpeg).
    await page.goto(service.url + '/#/call/12.14.26/1');
    await page.waitForFunction(() => document.getElementById('audio').readyState >= 1 && /\/1\/audio$/.test(document.getElementById('audio').src));
    const mp3Playing = page.evaluate(() => new Promise((resolve) => document.getElementById('audio').addEventListener('playing', () => resolve(true), { once: true })));
    await page.click('#play');
    assert.equal(await mp3Playing, true);
    await page.waitForFunction(() => document.getElementById('audio').currentTime > 0.5);
    await page.click('#play');
    await page.waitForFunction(() => document.getElementById('audio').paused);
    const type = await page.evaluate(async () => (await fetch('/api/calls/12.14.26/1/audio', { headers: { Range: 'bytes=0-3' } })).headers.get('content-type'));
    assert.equal(type, 'audio/mpeg');
    await page.goto(service.url + '/#/call/12.14.26/0');
    await page.waitForSelector('#call:not([hidden])');
    await page.waitForFunction(() => /\/0\/audio$/.test(document.getElementById('audio').src));

    // A supervisor changes the comment.
    await page.fill('#comment', 'called back');
    await page.click('#comment-save');
    await page.waitForFunction(() => document.getElementById('comment-status').textContent === 'The comment is saved');

    for (const [lang, width, height] of [['en', 1280, 800], ['ru', 1280, 800], ['en', 390, 844], ['ru', 390, 844]]) {
      await page.setViewportSize({ width, height });
      await page.selectOption('#lang', lang);
      await page.waitForFunction((l) => document.documentElement.lang === l, lang);
      await page.screenshot({ path: path.join(shotDir, `call-${lang}-${width}.png`), fullPage: true });
      await page.goto(service.url + '/#/days');
      await page.fill('#s-text', 'called');
      await page.click('#search-form button[type=submit]');
      await page.waitForSelector('#search-table tbody tr');
      await page.screenshot({ path: path.join(shotDir, `days-${lang}-${width}.png`), fullPage: true });
      await page.goto(service.url + '/#/day/12.14.26');
      await page.waitForSelector('#call-table tbody tr');
      await page.screenshot({ path: path.join(shotDir, `calls-${lang}-${width}.png`), fullPage: true });
      await page.goto(service.url + '/#/call/12.14.26/0');
      await page.waitForSelector('#call:not([hidden])');
    }
    await page.emulateMedia({ colorScheme: 'dark' });
    await page.screenshot({ path: path.join(shotDir, 'call-ru-390-dark.png'), fullPage: true });
    await page.emulateMedia({ colorScheme: 'light' });

    // The live view: the recorder's channel 1 starts recording when its tone begins; channel 2 stays silent.
    await page.goto(service.url + '/#/live');
    await page.waitForSelector('#live:not([hidden])');
    assert.match(await page.textContent('#live-state'), /\S/);
    recorder = startRecorder();
    await page.waitForSelector('#live-list li[data-channel="1"][data-state="recording"]', { timeout: 120000 });
    assert.equal(await page.getAttribute('#live-list li[data-channel="2"]', 'data-state'), 'listening');
    for (const [lang, width, height] of [['en', 1280, 800], ['ru', 1280, 800], ['en', 390, 844], ['ru', 390, 844]]) {
      await page.setViewportSize({ width, height });
      await page.selectOption('#lang', lang);
      await page.waitForFunction((l) => document.documentElement.lang === l, lang);
      await page.waitForSelector('#live-list li[data-channel="1"]');
      await page.screenshot({ path: path.join(shotDir, `live-${lang}-${width}.png`), fullPage: true });
    }
    await page.emulateMedia({ colorScheme: 'dark' });
    await page.screenshot({ path: path.join(shotDir, 'live-ru-390-dark.png'), fullPage: true });
    recorder.kill('SIGTERM');
    await new Promise((resolve) => recorder.once('exit', resolve));
    recorder = null;
    // A recorder that has ended shows nothing live.
    await page.waitForFunction(() => document.querySelectorAll('#live-list li').length === 0);
    await page.emulateMedia({ colorScheme: 'light' });
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.selectOption('#lang', 'en');
    await page.click('#logout');
    await page.waitForSelector('#login:not([hidden])');
    // Signed out, the old page asks for the sign-in again.
    await page.goto(service.url + '/#/days');
    await page.waitForSelector('#login:not([hidden])');
    await page.screenshot({ path: path.join(shotDir, 'login-en-1280.png') });

    // A listener sees the comment, may not change it, and the service refuses it too.
    await signIn(page, 'lis', 'listen only');
    await page.goto(service.url + '/#/call/12.14.26/0');
    await page.waitForFunction(() => document.getElementById('comment').value === 'called back');
    assert.equal(await page.isHidden('#comment-save'), true);
    assert.equal(await page.isHidden('#downloads'), true);
    const status = await page.evaluate(async () => {
      const s = await (await fetch('/api/session')).json();
      const r = await fetch('/api/calls/12.14.26/0/comment', { method: 'PUT', headers: { 'Content-Type': 'application/json', 'X-CSRF-Token': s.csrf }, body: JSON.stringify({ comment: 'mine' }) });
      return r.status;
    });
    assert.equal(status, 403);
    // Channel 2 is not this listener's.
    await page.goto(service.url + '/#/day/12.14.26');
    await page.waitForFunction(() => document.querySelectorAll('#call-table tbody tr').length === 1);
    assert.doesNotMatch(await page.textContent('#call-table tbody'), /2345/);
    const other = await page.evaluate(async () => (await fetch('/api/calls/12.14.26/1')).status);
    assert.equal(other, 403);
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
    service.p.kill('SIGTERM');
    if (recorder) recorder.kill('SIGTERM');
  }
  // Every play, download and comment is in the audit log, and the chain holds.
  const log = tool(['web', 'audit']);
  assert.match(log, /\tplay\t12\.14\.26\/0/);
  assert.match(log, /\tdownload\t12\.14\.26\/0\twav/);
  assert.match(log, /\tcomment\t12\.14\.26\/0/);
  tool(['web', 'audit', '--verify']);
  fs.rmSync(home, { recursive: true, force: true });
  console.log('pages: all checks passed');
}

main().catch((e) => { console.error(e); process.exit(1); });
