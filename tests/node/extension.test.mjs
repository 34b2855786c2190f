// The companion extension's script on its own: it runs in a fresh context
// over a stand-in for the browser's extension API (windows, tabs, navigation
// events, the native-messaging port), and the tests read what it posts to the
// bridge.
//
//   node --test extension.test.mjs

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';

const here = path.dirname(fileURLToPath(import.meta.url));
const script = readFileSync(path.join(here, '../../browser-extension/chromium/background.js'), 'utf8');

// The bridge's frames are at most this long.
const MAX_FRAME_BYTES = 1048576;
const encoder = new TextEncoder();

function event() {
  const listeners = [];
  return {
    addListener: (listener) => listeners.push(listener),
    fire: (...args) => listeners.forEach((listener) => listener(...args)),
    count: () => listeners.length,
  };
}

// The browser as the script sees it: windows with tabs, whether it may see
// private windows, and the port to the bridge.
function browser({ windows = [], privateWindows = true, sessionRules = [] } = {}) {
  const state = { windows, privateWindows, getAll: [], updates: [], removed: [], now: 0, sessionRules, ruleUpdates: [] };
  const posted = [];
  const port = { postMessage: (message) => posted.push(JSON.parse(JSON.stringify(message))), onMessage: event(), onDisconnect: event() };
  const copy = (value) => JSON.parse(JSON.stringify(value));
  const chrome = {
    runtime: {
      id: 'fghalpbfjdkocodhhjikfaclgommicnm',
      getURL: (path) => 'chrome-extension://fghalpbfjdkocodhhjikfaclgommicnm/' + path,
      connectNative: () => {
        state.connects = (state.connects ?? 0) + 1;
        return port;
      },
      onStartup: event(),
      onInstalled: event(),
      lastError: undefined,
    },
    alarms: { create: () => {}, onAlarm: event() },
    windows: {
      WINDOW_ID_NONE: -1,
      getAll: async (options) => {
        state.getAll.push(copy(options));
        return copy(state.windows.filter((window) => options.windowTypes.includes(window.type ?? 'normal')));
      },
      get: async (id) => {
        const found = state.windows.find((window) => window.id === id);
        if (!found) {
          throw new Error('No window with id: ' + id);
        }
        return copy(found);
      },
      remove: (id) => {
        state.removed.push(id);
        if (state.closing === 'slow') {
          return new Promise(() => {}); // the last window of a busy browser
        }
        return state.closing === 'fails' ? Promise.reject(new Error('Window is being dragged')) : Promise.resolve();
      },
      onFocusChanged: event(),
      onRemoved: event(),
      onCreated: event(),
    },
    tabs: {
      update: async (id, properties) => state.updates.push({ id, ...properties }),
      create: async (properties) => {
        (state.created ??= []).push(copy(properties));
        return { id: 900, ...copy(properties) };
      },
      query: async () => copy(state.windows.flatMap((window) => window.tabs ?? [])),
      onUpdated: event(),
      onRemoved: event(),
    },
    webNavigation: { onBeforeNavigate: event(), onCommitted: event(), onHistoryStateUpdated: event(), onErrorOccurred: event() },
    declarativeNetRequest: {
      getSessionRules: async () => copy(state.sessionRules),
      updateSessionRules: async ({ removeRuleIds = [], addRules = [] }) => {
        if (state.rulesRefused) {
          throw new Error(state.rulesRefused);
        }
        await state.rulesWait;
        state.ruleUpdates.push(copy({ removeRuleIds, addRules }));
        state.sessionRules = [...state.sessionRules.filter((rule) => !removeRuleIds.includes(rule.id)), ...copy(addRules)];
      },
    },
    extension: {
      isAllowedIncognitoAccess: async () => {
        if (state.privateWindows instanceof Error) {
          throw state.privateWindows;
        }
        return state.privateWindows;
      },
    },
  };
  const performance = { now: () => state.now };
  vm.runInNewContext(script, { chrome, TextEncoder, URL, console, setTimeout, clearTimeout, performance });

  let nextID = 1;
  return {
    chrome,
    state,
    posted,
    port,
    // Sends a request from the app and gives every message of its answer.
    async ask(request) {
      const id = request.id ?? nextID++;
      const from = posted.length;
      port.onMessage.fire({ id, ...request });
      const deadline = Date.now() + 10000;
      while (Date.now() < deadline) {
        const answer = posted.slice(from).filter((message) => message.id === id);
        if (answer.length > 0 && !answer.at(-1).more) {
          return answer;
        }
        await new Promise((resolve) => setTimeout(resolve, 1));
      }
      throw new Error('no answer to ' + JSON.stringify(request));
    },
  };
}

function tab(index, url, extra = {}) {
  return { id: 100 + index, index, url, ...extra };
}

test('lists every window, popups and app windows too, one message each, then their count', async () => {
  const opened = browser({
    windows: [
      { id: 1, type: 'normal', incognito: false, tabs: [tab(1, 'https://b.example/'), tab(0, 'https://a.example/')] },
      { id: 2, type: 'popup', incognito: false, tabs: [tab(0, 'https://popup.example/')] },
      { id: 3, type: 'app', incognito: true, focused: true, tabs: [tab(0, '', { pendingUrl: 'https://next.example/' })] },
      { id: 4, type: 'normal', incognito: false, tabs: [] },
    ],
  });
  const answer = await opened.ask({ call: 'windows' });
  assert.deepEqual(opened.state.getAll[0].windowTypes.sort(), ['app', 'devtools', 'normal', 'panel', 'popup']);
  // The focused window first; an address being loaded counts before it arrives.
  assert.deepEqual(
    answer.map((message) => message.window ?? message.windowCount),
    [
      { id: 3, incognito: true, tabs: ['https://next.example/'] },
      { id: 1, incognito: false, tabs: ['https://a.example/', 'https://b.example/'] },
      { id: 2, incognito: false, tabs: ['https://popup.example/'] },
      { id: 4, incognito: false, tabs: [] },
      4,
    ],
  );
  assert.equal(answer.at(-1).privateWindows, true);
  assert.ok(answer.slice(0, -1).every((message) => message.more === true));
});

test('cuts every address to 8,193 bytes and keeps each message well under a frame', async () => {
  const long = 'https://long.example/' + 'x'.repeat(1100 * 1024);
  const wide = 'https://wider.example/' + '\u00e9'.repeat(6000); // two bytes each
  const tabs = [tab(0, long), tab(1, wide)];
  for (let index = 2; index < 200; index++) {
    tabs.push(tab(index, `https://many.example/${index}/` + 'z'.repeat(20000)));
  }
  const opened = browser({ windows: [{ id: 7, incognito: false, tabs }] });
  const answer = await opened.ask({ call: 'windows' });
  const sent = answer.slice(0, -1).flatMap((message) => message.window.tabs);
  assert.equal(sent.length, 200);
  assert.ok(answer.length > 3, 'a window this large goes in several messages');
  assert.ok(answer.every((message) => message.window === undefined || message.window.id === 7));
  assert.equal(answer.at(-1).windowCount, 1);
  assert.equal(sent[0], long.slice(0, 8193));
  // Never inside a character: 22 bytes of scheme and host, then whole é's.
  assert.equal(encoder.encode(sent[1]).length, 8192);
  assert.ok(wide.startsWith(sent[1]));
  for (const message of answer) {
    assert.ok(encoder.encode(JSON.stringify(message)).length < MAX_FRAME_BYTES / 2);
  }
});

test('sends a tab to a new address only while it still shows what was read', async () => {
  const long = 'https://long.example/' + 'y'.repeat(20000);
  const opened = browser({
    windows: [{ id: 5, incognito: false, tabs: [tab(0, 'https://blocked.example/'), tab(1, long)] }],
  });
  const page = 'http://127.0.0.1:47821/?site=blocked.example&block=Focus';
  assert.equal((await opened.ask({ call: 'setTabURL', window: 5, tab: 0, expected: 'https://blocked.example/', url: page }))[0].done, true);
  // The long one by the address as it was sent, cut short.
  assert.equal((await opened.ask({ call: 'setTabURL', window: 5, tab: 1, expected: long.slice(0, 8193), url: page }))[0].done, true);
  assert.equal((await opened.ask({ call: 'setTabURL', window: 5, tab: 0, expected: 'https://elsewhere.example/', url: page }))[0].done, false);
  assert.deepEqual(opened.state.updates, [{ id: 100, url: page }, { id: 101, url: page }]);

  const refusals = [
    [{ call: 'setTabURL', window: 6, tab: 0, expected: '', url: page }, 'noSuchObject'],
    [{ call: 'setTabURL', window: 5, tab: 9, expected: '', url: page }, 'noSuchObject'],
    [{ call: 'setTabURL', window: 5, tab: 0, url: page }, 'failed'],
    [{ call: 'setTabURL', window: '5', tab: 0, expected: '', url: page }, 'failed'],
    [{ call: 'closeWindow', window: 6 }, 'noSuchObject'],
    [{ call: 'evaluate', code: 'anything' }, 'failed'],
  ];
  for (const [request, error] of refusals) {
    assert.equal((await opened.ask(request))[0].error, error, JSON.stringify(request));
  }
  assert.equal(opened.state.updates.length, 2);
  assert.equal((await opened.ask({ call: 'closeWindow', window: 5 }))[0].done, true);
  assert.deepEqual(opened.state.removed, [5]);
});

test('sends a tab again only once the load it was sent on is over', async () => {
  const blocked = 'http://blocked.example/';
  const page = 'http://127.0.0.1:47821/?site=blocked.example&block=Focus';
  const opened = browser({ windows: [{ id: 5, incognito: false, tabs: [tab(0, blocked)] }] });
  const { webNavigation, tabs } = opened.chrome;
  const top = (url) => ({ frameId: 0, tabId: 100, url });
  // Each step, then how many times the tab has been sent to the block page
  // once the app asks again (as it does each time the tab's page changes).
  const steps = [
    ['first ask', () => {}, 1],
    // The page it was loading arrives first: the send is still under way,
    // and sending again would start it over.
    ['its load starts', () => webNavigation.onBeforeNavigate.fire(top(page)), 1],
    ['the blocked page arrives', () => webNavigation.onCommitted.fire(top(blocked)), 1],
    ['a frame of it loads', () => webNavigation.onBeforeNavigate.fire({ ...top(blocked), frameId: 4 }), 1],
    ['the load fails', () => webNavigation.onErrorOccurred.fire(top(page)), 2],
    ['it arrives', () => webNavigation.onCommitted.fire(top(page)), 3],
    ['a newer load replaces it', () => {
      webNavigation.onBeforeNavigate.fire(top(page));
      webNavigation.onBeforeNavigate.fire(top(blocked));
    }, 4],
    ['no word for too long', () => { opened.state.now += 2000; }, 5],
    ['the tab closes', () => tabs.onRemoved.fire(100), 6],
  ];
  for (const [what, step, sent] of steps) {
    step();
    assert.equal((await opened.ask({ call: 'setTabURL', window: 5, tab: 0, expected: blocked, url: page }))[0].done, true, what);
    assert.equal(opened.state.updates.length, sent, what);
  }
  // Another address is sent at once.
  await opened.ask({ call: 'setTabURL', window: 5, tab: 0, expected: blocked, url: 'https://safe.example/' });
  assert.equal(opened.state.updates.length, 7);
});

test('answers a close once it is under way, and its failure when it fails at once', async () => {
  const opened = browser({ windows: [{ id: 5, incognito: true, tabs: [] }] });
  opened.state.closing = 'slow';
  const started = Date.now();
  assert.equal((await opened.ask({ call: 'closeWindow', window: 5 }))[0].done, true);
  assert.ok(Date.now() - started < 1000, 'well within the app\'s one second');
  opened.state.closing = 'fails';
  const answer = (await opened.ask({ call: 'closeWindow', window: 5 }))[0];
  assert.equal(answer.error, 'failed');
  assert.match(answer.message, /dragged/);
});

test('says whether it may see private windows', async () => {
  for (const [allowed, said] of [[true, true], [false, false], [new Error('not in this browser'), false]]) {
    const opened = browser({ privateWindows: allowed });
    assert.equal((await opened.ask({ call: 'state' }))[0].privateWindows, said);
  }
});

test('tells the app unasked when the top frame navigates or a window opens', async () => {
  const opened = browser();
  const { webNavigation, windows, tabs } = opened.chrome;
  webNavigation.onBeforeNavigate.fire({ frameId: 0, tabId: 1, url: 'https://a.example/' });
  webNavigation.onBeforeNavigate.fire({ frameId: 3, tabId: 1, url: 'https://ads.example/' });
  // A page loaded ahead, unseen, is no visit: no address.
  webNavigation.onBeforeNavigate.fire({ frameId: 0, tabId: 2, url: 'https://b.example/', documentLifecycle: 'prerender' });
  webNavigation.onBeforeNavigate.fire({ frameId: 0, tabId: 3, url: 'https://c.example/' + 'x'.repeat(9000) });
  // When the page arrives too: a tab sent away while its page was still on
  // its way can end up showing it all the same.
  webNavigation.onCommitted.fire({ frameId: 0, tabId: 1, url: 'https://a.example/' });
  webNavigation.onCommitted.fire({ frameId: 2, tabId: 1, url: 'https://ads.example/' });
  webNavigation.onHistoryStateUpdated.fire({ frameId: 0, tabId: 1, url: 'https://a.example/next' });
  windows.onCreated.fire({ id: 9 });
  assert.deepEqual(opened.posted.map((message) => ({ ...message, url: message.url?.slice(0, 30) })), [
    { event: 'navigation', url: 'https://a.example/' },
    { event: 'navigation', url: undefined },
    { event: 'navigation', url: 'https://c.example/xxxxxxxxxxxx' },
    { event: 'navigation', url: undefined },
    { event: 'navigation', url: undefined },
    { event: 'window', url: undefined },
  ]);
  assert.equal(opened.posted[2].url.length, 8193);
  // The tabs' own events carry whole tabs, addresses and all: not listened to.
  assert.equal(tabs.onUpdated.count(), 0);
});

test('ignores what has no request id', async () => {
  const opened = browser();
  const { onMessage } = opened.chrome.runtime.connectNative();
  for (const request of [null, 'windows', { call: 'windows' }, { id: 'one', call: 'windows' }, { id: 1.5 }]) {
    onMessage.fire(request);
  }
  await new Promise((resolve) => setImmediate(resolve));
  assert.deepEqual(opened.posted, []);
});

const FOCUS = {
  hosts: ['bad.example', 'worse.example'],
  except: ['open.bad.example'],
  pageBefore: 'http://127.0.0.1:47821/?site=',
  pageAfter: '&block=A%5CB\\1',
};

test('redirects what the app gives before the page is asked for, and only for its lease', async () => {
  // Redirects left from before the script started are dropped at once.
  const opened = browser({ sessionRules: [{ id: 7 }] });
  const { state } = opened;
  assert.deepEqual(await opened.ask({ call: 'redirects', rules: [FOCUS, { ...FOCUS, hosts: ['x.example'], except: [] }], lease: 0.05 }), [
    { id: 1, done: true },
  ]);
  assert.deepEqual(state.ruleUpdates[0], { removeRuleIds: [7], addRules: [] });
  const [first, second] = state.sessionRules;
  assert.deepEqual(first, {
    id: 1,
    priority: 2,
    action: { type: 'redirect', redirect: { regexSubstitution: 'http://127.0.0.1:47821/?site=\\1&block=A%5CB\\\\1' } },
    condition: {
      regexFilter: first.condition.regexFilter,
      requestDomains: ['bad.example', 'worse.example'],
      excludedRequestDomains: ['open.bad.example'],
      resourceTypes: ['main_frame'],
    },
  });
  assert.equal(second.priority, 1);
  assert.equal(second.condition.excludedRequestDomains, undefined);

  // The host is what the filter's group takes; an address with a user name
  // is left to the app, which reads it otherwise.
  const filter = new RegExp(first.condition.regexFilter);
  for (const [address, host] of [
    ['https://bad.example/', 'bad.example'],
    ['http://www.bad.example:8080/a?b#c', 'www.bad.example'],
    ['https://bad.example', 'bad.example'],
    ['https://bad.example?q=1', 'bad.example'],
    ['https://user@bad.example/', undefined],
    ['https://user:pw@bad.example/', undefined],
    ['ftp://bad.example/', undefined],
  ]) {
    const match = filter.exec(address);
    assert.equal(match?.[1], host, address);
    // The whole address is replaced, none of it left after the block page.
    if (match) {
      assert.equal(match[0], address);
    }
  }

  // Given anew whole; the lease running out drops them.
  await opened.ask({ call: 'redirects', rules: [FOCUS], lease: 0.05 });
  assert.deepEqual(state.sessionRules.map((rule) => rule.id), [1]);
  const deadline = Date.now() + 10000;
  while (state.sessionRules.length > 0 && Date.now() < deadline) {
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
  assert.deepEqual(state.sessionRules, []);
});

test('a tab is sent only after the redirects given before it are in place', async () => {
  const opened = browser({ windows: [{ id: 1, tabs: [tab(0, 'https://open.example/')] }] });
  const { state } = opened;
  let release;
  state.rulesWait = new Promise((resolve) => { release = resolve; });
  const given = opened.ask({ call: 'redirects', rules: [], lease: 20 });
  const sent = opened.ask({ call: 'setTabURL', window: 1, tab: 0, expected: 'https://open.example/', url: 'https://site.example/' });
  await new Promise((resolve) => setTimeout(resolve, 20));
  assert.deepEqual(state.updates, []);
  release();
  await given;
  await sent;
  assert.equal(state.updates.length, 1);
});

test('bad or refused redirects are answered as failed and leave none in place', async () => {
  const opened = browser();
  const { state } = opened;
  for (const request of [
    { rules: 'all', lease: 20 },
    { rules: [FOCUS], lease: -1 },
    { rules: [{ ...FOCUS, hosts: [] }], lease: 20 },
    { rules: [{ ...FOCUS, hosts: ['ok.example', 3] }], lease: 20 },
    { rules: [{ ...FOCUS, pageAfter: null }], lease: 20 },
  ]) {
    const [reply] = await opened.ask({ call: 'redirects', ...request });
    assert.equal(reply.error, 'failed', JSON.stringify(request));
  }
  await opened.ask({ call: 'redirects', rules: [FOCUS], lease: 20 });
  assert.equal(state.sessionRules.length, 1);
  state.rulesRefused = 'requestDomains must be lower case';
  const [refused] = await opened.ask({ call: 'redirects', rules: [FOCUS], lease: 20 });
  assert.deepEqual(refused, { id: refused.id, error: 'failed', message: 'requestDomains must be lower case' });
  // The old ones go as soon as the browser takes an update again.
  assert.equal(state.sessionRules.length, 1);
  state.rulesRefused = undefined;
  const deadline = Date.now() + 10000;
  while (state.sessionRules.length > 0 && Date.now() < deadline) {
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
  assert.deepEqual(state.sessionRules, []);
});

test('says whether its own details page, where private windows are allowed, is open', async () => {
  const own = 'fghalpbfjdkocodhhjikfaclgommicnm';
  const cases = [
    [`chrome://extensions/?id=${own}`, true],
    [`brave://extensions/?id=${own}`, true],
    [`chrome://extensions/?errors=1&id=${own}`, true],
    ['about:addons', true],
    ['chrome://extensions/', false],
    ['chrome://extensions/?id=aaaabbbbccccddddeeeeffffgggghhhh', false],
    [`https://extensions/?id=${own}`, false],
    [`chrome://settings/?id=${own}`, false],
  ];
  for (const [url, open] of cases) {
    const opened = browser({ windows: [{ id: 1, incognito: false, tabs: [tab(0, 'https://a.example/'), tab(1, url)] }] });
    assert.equal((await opened.ask({ call: 'windows' })).at(-1).permissionPage, open, url);
    assert.equal((await opened.ask({ call: 'state' }))[0].permissionPage, open, url);
  }
});

test('opens a web address or its own details page in a new tab, and nothing else', async () => {
  const opened = browser();
  assert.deepEqual(await opened.ask({ id: 1, call: 'openTab', url: 'https://www.instagram.com/' }), [{ id: 1, done: true }]);
  assert.deepEqual(await opened.ask({ id: 2, call: 'showDetails' }), [{ id: 2, done: true }]);
  assert.deepEqual(opened.state.created, [
    { url: 'https://www.instagram.com/' },
    { url: 'chrome://extensions/?id=fghalpbfjdkocodhhjikfaclgommicnm' },
  ]);
  for (const url of ['chrome://settings/', 'javascript:alert(1)', 'file:///etc/passwd', 'not an address', 7]) {
    const answer = await opened.ask({ call: 'openTab', url });
    assert.equal(answer.at(-1).error, 'failed', String(url));
  }
  assert.equal(opened.state.created.length, 2);
});

test('tries a host that is not there yet again within seconds', async () => {
  const opened = browser();
  assert.equal(opened.state.connects, 1);
  // The browser found no host manifest: the port ends at once.
  opened.port.onDisconnect.fire();
  await new Promise((resolve) => setTimeout(resolve, 1300));
  assert.equal(opened.state.connects, 2);
  opened.port.onDisconnect.fire();
  await new Promise((resolve) => setTimeout(resolve, 2300));
  assert.equal(opened.state.connects, 3);
  // Once the host answers, a later loss is tried again as soon.
  opened.port.onMessage.fire({ id: 1, call: 'state' });
  await new Promise((resolve) => setTimeout(resolve, 10));
  opened.port.onDisconnect.fire();
  await new Promise((resolve) => setTimeout(resolve, 1300));
  assert.equal(opened.state.connects, 4);
});
