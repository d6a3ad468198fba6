// The pages of the web service: one page, a section per view, driven by the location's hash:
// #/days, #/day/mm.dd.yy, #/call/mm.dd.yy/recno, #/live, #/audit. Everything comes from the service's JSON API;
// the CSRF token of the session goes with every change.
'use strict';

const state = { texts: {}, lang: 'en', csrf: '', role: '', user: '' };
const $ = (id) => document.getElementById(id);
const t = (text) => state.texts[text] || text;
const DAY = /^[0-9]{2}\.[0-9]{2}\.[0-9]{2}$/;

async function loadTexts(lang) {
  state.lang = lang === 'ru' ? 'ru' : 'en';
  localStorage.setItem('lang', state.lang);
  document.documentElement.lang = state.lang;
  const r = await fetch('/texts/' + state.lang + '.json');
  state.texts = r.ok ? await r.json() : {};
  for (const el of document.querySelectorAll('[data-t]')) el.textContent = t(el.dataset.t);
  for (const el of document.querySelectorAll('[data-t-label]')) el.setAttribute('aria-label', t(el.dataset.tLabel));
  document.title = t('Sorvane-VX calls');
  $('lang').value = state.lang;
}

async function api(path, options = {}) {
  const init = { credentials: 'same-origin', ...options, headers: { ...(options.headers || {}) } };
  if (init.method && init.method !== 'GET') init.headers['X-CSRF-Token'] = state.csrf;
  if (init.body && typeof init.body !== 'string') {
    init.body = JSON.stringify(init.body);
    init.headers['Content-Type'] = 'application/json';
  }
  const r = await fetch(path, init);
  let body = null;
  try { body = await r.json(); } catch (e) { body = null; }
  if (r.status === 401 && path !== '/api/login') { showLogin(); throw new Error('signed-out'); }
  if (!r.ok) {
    const err = new Error((body && body.message) || r.statusText);
    err.status = r.status; err.code = body && body.error;
    throw err;
  }
  return body;
}

function show(id) {
  if (id !== 'live') stopLive();
  for (const s of document.querySelectorAll('main > section')) s.hidden = s.id !== id;
  $('error').textContent = '';
  $('main').focus();
}

function showLogin() {
  state.csrf = ''; state.user = ''; state.role = '';
  $('logout').hidden = true; $('audit-link').hidden = true; $('live-link').hidden = true; $('who').textContent = '';
  stopLive();
  show('login');
  $('user').focus();
}

function signedIn(s) {
  state.csrf = s.csrf; state.user = s.user; state.role = s.role;
  $('who').textContent = s.user;
  $('logout').hidden = false;
  $('live-link').hidden = false;
  $('audit-link').hidden = s.role !== 'administrator';
}

function errorText(e) {
  if (e.status === 403) return t('Not allowed for your account');
  if (e.code === 'busy') return t('The table is busy; try again in a moment');
  if (e.code === 'write-failed') return t('The disk is full or cannot be written; nothing was changed');
  if (e.code === 'no-sound') return t('The sound of this call cannot be read');
  return t('Error') + ': ' + e.message;
}

const fmtTime = (s) => { s = Math.max(0, Math.floor(s || 0)); return Math.floor(s / 60) + ':' + String(s % 60).padStart(2, '0'); };
const fmtStart = (iso) => iso.replace('T', ' ');

async function viewDays() {
  show('days');
  const list = $('day-list');
  list.textContent = t('Loading...');
  const days = await api('/api/days');
  list.textContent = '';
  for (const d of days) {
    const li = document.createElement('li');
    const a = document.createElement('a');
    a.href = '#/day/' + d.day;
    a.textContent = d.date;
    const n = document.createElement('span');
    n.textContent = d.calls >= 0 ? String(d.calls) : '!';
    a.appendChild(n);
    li.appendChild(a);
    list.appendChild(li);
  }
  if (!days.length) list.textContent = t('No calls');
}

function filterQuery() {
  const q = new URLSearchParams();
  if ($('f-channel').value) q.set('channel', $('f-channel').value);
  if ($('f-from').value) q.set('from', $('f-from').value);
  if ($('f-to').value) q.set('to', $('f-to').value);
  q.set('sort', $('f-sort').value);
  if ($('f-desc').checked) q.set('desc', '1');
  return q.toString();
}

// One row of a call list, opening the call's page on click, Enter or Space. shortDate: the date part is left out
// on a narrow screen (the list is one day's).
function callRow(c, shortDate) {
  const tr = document.createElement('tr');
  tr.tabIndex = 0;
  const startCell = document.createElement('td');
  const date = document.createElement('span');
  if (shortDate) date.className = 'date';
  date.textContent = c.start.slice(0, 10) + ' ';
  startCell.append(date, c.start.slice(11));
  tr.appendChild(startCell);
  for (const [v, cls] of [[fmtTime(c.length), ''], [String(c.channel), ''], [c.telno, ''], [c.comment, 'comment']]) {
    const td = document.createElement('td');
    td.textContent = v;
    if (cls) td.className = cls;
    tr.appendChild(td);
  }
  if (c.day) {
    const open = () => { location.hash = '#/call/' + c.day + '/' + c.recno; };
    tr.addEventListener('click', open);
    tr.addEventListener('keydown', (e) => { if (e.key === 'Enter' || e.key === ' ') { e.preventDefault(); open(); } });
  }
  return tr;
}

async function runSearch() {
  const q = new URLSearchParams();
  for (const [id, key] of [['s-text', 'text'], ['s-telno', 'telno'], ['s-from', 'from'], ['s-to', 'to']])
    if ($(id).value) q.set(key, $(id).value);
  q.set('limit', '200');
  const r = await api('/api/search?' + q.toString());
  const body = $('search-table').tBodies[0];
  body.textContent = '';
  for (const c of r.hits) body.appendChild(callRow(c, false));
  $('search-count').textContent = t('Calls') + ': ' + (r.total >= 0 ? r.total : r.hits.length);
  $('search-results').hidden = false;
}

async function viewDay(day) {
  show('calls');
  $('calls-day').textContent = day;
  state.day = day;
  const rows = await api('/api/days/' + day + '/calls?' + filterQuery());
  const body = $('call-table').tBodies[0];
  body.textContent = '';
  const channels = new Set();
  for (const c of rows) {
    channels.add(c.channel);
    const tr = callRow(c, true);
    body.appendChild(tr);
  }
  const sel = $('f-channel');
  const chosen = sel.value;
  for (const ch of [...channels].sort((a, b) => a - b))
    if (![...sel.options].some((o) => o.value === String(ch))) {
      const o = document.createElement('option'); o.value = String(ch); o.textContent = String(ch); sel.appendChild(o);
    }
  sel.value = chosen;
  $('calls-empty').hidden = rows.length > 0;
}

function drawWave(peaks, fraction) {
  const canvas = $('wave');
  const w = canvas.width = Math.max(300, Math.floor(canvas.clientWidth * (window.devicePixelRatio || 1)));
  const h = canvas.height;
  const g = canvas.getContext('2d');
  const css = getComputedStyle(document.documentElement);
  g.clearRect(0, 0, w, h);
  const n = peaks.length || 1;
  for (let x = 0; x < w; ++x) {
    const p = peaks[Math.floor(x * n / w)] || 0;
    g.fillStyle = x / w <= fraction ? css.getPropertyValue('--played') : css.getPropertyValue('--wave');
    const bar = Math.max(1, p * (h - 4));
    g.fillRect(x, (h - bar) / 2, 1, bar);
  }
}

async function viewCall(day, recno) {
  show('call');
  const base = '/api/calls/' + day + '/' + recno;
  const c = await api(base);
  $('back-calls').href = '#/day/' + day;
  $('call-title').textContent = fmtStart(c.start) + ' · ' + t('Channel') + ' ' + c.channel;
  const facts = $('call-facts');
  facts.textContent = '';
  for (const [k, v] of [['Date   Time', fmtStart(c.start)], ['Length', fmtTime(c.length)], ['Channel', String(c.channel)], ['Ph.No', c.telno]]) {
    const dt = document.createElement('dt'); dt.textContent = t(k);
    const dd = document.createElement('dd'); dd.textContent = v;
    facts.append(dt, dd);
  }
  const audio = $('audio');
  audio.src = base + '/audio';
  audio.playbackRate = Number($('speed').value);
  const supervisor = state.role === 'supervisor' || state.role === 'administrator';
  $('downloads').hidden = !supervisor;
  $('dl-wav').href = base + '/download?format=wav';
  $('dl-mp3').href = base + '/download?format=mp3';
  $('comment').value = c.comment;
  $('comment').readOnly = !supervisor;
  $('comment-save').hidden = !supervisor;
  $('comment-status').textContent = '';
  state.call = { base, peaks: [] };
  drawWave([], 0);
  try {
    const w = await api(base + '/waveform?points=800');
    state.call.peaks = w.peaks;
    drawWave(w.peaks, 0);
  } catch (e) { $('error').textContent = errorText(e); }
}

function wirePlayer() {
  const audio = $('audio');
  const update = () => {
    const d = audio.duration || 0;
    $('clock').textContent = fmtTime(audio.currentTime) + ' / ' + fmtTime(d);
    if (d) $('seek').value = String(Math.round(audio.currentTime / d * 1000));
    if (state.call) drawWave(state.call.peaks, d ? audio.currentTime / d : 0);
  };
  audio.addEventListener('timeupdate', update);
  audio.addEventListener('loadedmetadata', update);
  audio.addEventListener('play', () => { $('play').textContent = t('Pause'); });
  audio.addEventListener('pause', () => { $('play').textContent = t('Play'); });
  audio.addEventListener('error', () => { $('error').textContent = t('The sound of this call cannot be read'); });
  $('play').addEventListener('click', () => { if (audio.paused) audio.play(); else audio.pause(); });
  $('seek').addEventListener('input', () => { if (audio.duration) audio.currentTime = Number($('seek').value) / 1000 * audio.duration; });
  $('speed').addEventListener('change', () => { audio.playbackRate = Number($('speed').value); });
  $('wave').addEventListener('click', (e) => {
    const r = $('wave').getBoundingClientRect();
    if (audio.duration) audio.currentTime = (e.clientX - r.left) / r.width * audio.duration;
  });
  document.addEventListener('keydown', (e) => {
    if ($('call').hidden || e.target.closest('input, select, textarea')) return;
    if (e.key === ' ' || e.key === 'k') { e.preventDefault(); $('play').click(); }
    if (e.key === 'ArrowLeft') audio.currentTime = Math.max(0, audio.currentTime - 5);
    if (e.key === 'ArrowRight') audio.currentTime = audio.currentTime + 5;
  });
}

async function viewAudit() {
  show('audit');
  const a = await api('/api/audit');
  $('audit-state').textContent = a.intact ? t('The audit log is intact') : t('The audit log is damaged') + ': ' + a.problem;
  const body = $('audit-table').tBodies[0];
  body.textContent = '';
  for (const e of a.entries.slice().reverse()) {
    const tr = document.createElement('tr');
    for (const v of [e.seq, e.time, e.user, e.from, e.event, e.call, e.detail]) {
      const td = document.createElement('td'); td.textContent = String(v); tr.appendChild(td);
    }
    body.appendChild(tr);
  }
}

// The live view: the channels' state from /api/live, asked every second while the view is shown.
const STATE_TEXT = { off: 'Not listening', listening: 'Waiting for sound', recording: 'Recording', failed: 'Line lost' };
let liveTimer = 0;

function stopLive() {
  if (liveTimer) clearInterval(liveTimer);
  liveTimer = 0;
}

function liveCard(c) {
  const li = document.createElement('li');
  li.className = 'channel ' + c.state;
  li.dataset.channel = String(c.channel);
  li.dataset.state = c.state;
  const head = document.createElement('div');
  head.className = 'head';
  const name = document.createElement('strong');
  name.textContent = t('Channel') + ' ' + c.channel;
  const what = document.createElement('span');
  what.className = 'state';
  what.textContent = t(STATE_TEXT[c.state] || 'Not listening') + (c.state === 'recording' ? ' ' + fmtTime(c.seconds) : '');
  head.append(name, what);
  const meter = document.createElement('meter');
  meter.min = -60; meter.max = 0; meter.low = -20; meter.high = -3; meter.optimum = -30;
  meter.value = Math.max(-60, c.levelDb);
  meter.setAttribute('aria-label', t('Level'));
  li.append(head, meter);
  if (c.alerts.length) {
    const ul = document.createElement('ul');
    ul.className = 'alerts error';
    for (const a of c.alerts) { const i = document.createElement('li'); i.textContent = a; ul.appendChild(i); }
    li.appendChild(ul);
  }
  return li;
}

async function refreshLive() {
  const r = await api('/api/live');
  $('live-state').textContent = r.running ? t('Updated every second') : t('The recorder does not run');
  $('live-state').classList.toggle('error', !r.running);
  $('live-list').replaceChildren(...r.channels.map(liveCard));
}

async function viewLive() {
  show('live');
  await refreshLive();
  stopLive();
  liveTimer = setInterval(() => {
    if ($('live').hidden) { stopLive(); return; }
    refreshLive().catch(() => { /* the next second tries again */ });
  }, 1000);
}

async function route() {
  if (!state.csrf) {
    try { signedIn(await api('/api/session')); } catch (e) { return; }
  }
  const parts = location.hash.replace(/^#\/?/, '').split('/');
  try {
    if (parts[0] === 'day' && DAY.test(parts[1] || '')) await viewDay(parts[1]);
    else if (parts[0] === 'call' && DAY.test(parts[1] || '') && /^[0-9]+$/.test(parts[2] || '')) await viewCall(parts[1], parts[2]);
    else if (parts[0] === 'audit') await viewAudit();
    else if (parts[0] === 'live') await viewLive();
    else await viewDays();
  } catch (e) {
    if (e.message !== 'signed-out') $('error').textContent = errorText(e);
  }
}

function wire() {
  $('lang').addEventListener('change', () => loadTexts($('lang').value).then(route));
  $('login-form').addEventListener('submit', async (e) => {
    e.preventDefault();
    $('login-error').textContent = '';
    try {
      signedIn(await api('/api/login', { method: 'POST', body: { user: $('user').value, password: $('password').value } }));
      $('password').value = '';
      if (!location.hash || location.hash === '#/') location.hash = '#/days'; else route();
    } catch (err) {
      $('login-error').textContent = err.status === 429 ? t('Too many failed sign-ins; wait and try again') : t('Wrong user name or password');
    }
  });
  $('logout').addEventListener('click', async () => {
    try { await api('/api/logout', { method: 'POST' }); } catch (e) { /* signed out either way */ }
    $('audio').removeAttribute('src');
    showLogin();
  });
  $('audit-link').addEventListener('click', () => { location.hash = '#/audit'; });
  $('search-form').addEventListener('submit', (e) => { e.preventDefault(); runSearch().catch((err) => { $('error').textContent = errorText(err); }); });
  $('filter').addEventListener('submit', (e) => { e.preventDefault(); if (state.day) viewDay(state.day).catch((err) => { $('error').textContent = errorText(err); }); });
  $('comment-form').addEventListener('submit', async (e) => {
    e.preventDefault();
    try {
      await api(state.call.base + '/comment', { method: 'PUT', body: { comment: $('comment').value } });
      $('comment-status').textContent = t('The comment is saved');
    } catch (err) { $('comment-status').textContent = errorText(err); }
  });
  wirePlayer();
  window.addEventListener('hashchange', route);
}

document.addEventListener('DOMContentLoaded', async () => {
  wire();
  const lang = localStorage.getItem('lang') || (navigator.language || 'en').slice(0, 2);
  await loadTexts(lang);
  route();
});
