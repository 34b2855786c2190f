// Halven Moor's companion: answers the app's questions about this browser's
// windows and tabs, through the native-messaging host com.halvenmoor.bridge,
// and tells the app unasked when a tab starts loading a new address or a
// window opens, so the app looks at once instead of on its next round.
// Every request is plain data ({"id", "call", ...}); nothing in it is ever
// evaluated. Works in Chromium-family browsers and in Firefox.
"use strict";

const api = globalThis.browser ?? globalThis.chrome;
const HOST = "com.halvenmoor.bridge";

// Addresses are sent cut to this many bytes: the app decides every address
// longer than 8,192 bytes as too long and blocks it, so the cut one decides
// the same, and one tab can't make a message too long for the bridge.
const MAX_ADDRESS_BYTES = 8193;
// A message stays well under the bridge's limit of 1 MiB; a window whose
// tabs don't fit in one goes in several, one after the other.
const MAX_MESSAGE_BYTES = 512 * 1024;
// Popups and app windows hold tabs as much as normal windows do.
const WINDOW_TYPES = ["normal", "popup", "panel", "app", "devtools"];

const encoder = new TextEncoder();

let port = null;

// Window ids, most recently focused first: the browser has no call for the
// stacking order, so the focus history stands in for it.
let focusOrder = [];

function noteFocus(windowId) {
  if (windowId === api.windows.WINDOW_ID_NONE) {
    return;
  }
  focusOrder = [windowId, ...focusOrder.filter((id) => id !== windowId)];
}

function byteLength(text) {
  return encoder.encode(text).length;
}

// The address cut to MAX_ADDRESS_BYTES of UTF-8, never inside a character.
function capAddress(address) {
  // A UTF-16 unit is at most three bytes, and at least one.
  if (address.length * 3 <= MAX_ADDRESS_BYTES) {
    return address;
  }
  let bytes = 0;
  let end = 0;
  while (end < address.length && end < MAX_ADDRESS_BYTES) {
    const point = address.codePointAt(end);
    const size = point < 0x80 ? 1 : point < 0x800 ? 2 : point < 0x10000 ? 3 : 4;
    if (bytes + size > MAX_ADDRESS_BYTES) {
      break;
    }
    bytes += size;
    end += point > 0xffff ? 2 : 1;
  }
  return address.slice(0, end);
}

// What a tab shows, or is about to show: an address it is loading counts
// before the page arrives.
function tabAddress(tab) {
  return capAddress(tab.pendingUrl || tab.url || "");
}

function frontToBack(windows) {
  const rank = (window) => {
    const at = focusOrder.indexOf(window.id);
    if (window.focused) {
      return -1;
    }
    return at === -1 ? focusOrder.length : at;
  };
  // Array.prototype.sort is stable: windows never focused keep the
  // browser's own order behind the others.
  return [...windows].sort((a, b) => rank(a) - rank(b));
}

// The addresses in pieces that each fit in one message; a window without
// tabs is one empty piece.
function pieces(addresses) {
  const all = [];
  let piece = [];
  let bytes = 0;
  for (const address of addresses) {
    const size = byteLength(JSON.stringify(address)) + 1;
    if (piece.length > 0 && bytes + size > MAX_MESSAGE_BYTES) {
      all.push(piece);
      piece = [];
      bytes = 0;
    }
    piece.push(address);
    bytes += size;
  }
  all.push(piece);
  return all;
}

// The extension's own details page, where the user switches its access to
// private windows (Firefox: the add-ons page): while it is open the app
// waits before it closes a browser whose private windows it can't see yet.
function isPermissionPage(address) {
  if (address.startsWith("about:addons")) {
    return true;
  }
  const id = api.runtime.id;
  // Only a short browser page is looked at closely: tabs may hold huge addresses.
  if (!id || address.length > 256) {
    return false;
  }
  const at = address.indexOf("://extensions");
  if (at < 0 || at > 16) {
    return false;
  }
  try {
    const url = new URL(address);
    return url.host === "extensions" && url.protocol !== "http:" && url.protocol !== "https:" &&
      url.searchParams.get("id") === id;
  } catch {
    return false;
  }
}

function showsPermissionPage(windows) {
  return windows.some((window) => (window.tabs ?? []).some((tab) => isPermissionPage(tab.url || "")));
}

async function permissionPageOpen() {
  try {
    return showsPermissionPage([{ tabs: await api.tabs.query({}) }]);
  } catch {
    return false;
  }
}

async function privateWindowsAllowed() {
  try {
    return Boolean(await api.extension.isAllowedIncognitoAccess());
  } catch {
    return false;
  }
}

// Sends each window in messages of its own, then answers with their count.
async function sendWindows(request) {
  const windows = frontToBack(await api.windows.getAll({ populate: true, windowTypes: WINDOW_TYPES }));
  for (const window of windows) {
    const addresses = [...(window.tabs ?? [])].sort((a, b) => a.index - b.index).map(tabAddress);
    for (const tabs of pieces(addresses)) {
      post({
        id: request.id,
        more: true,
        window: { id: window.id, incognito: Boolean(window.incognito), tabs },
      });
    }
  }
  return {
    windowCount: windows.length,
    privateWindows: await privateWindowsAllowed(),
    permissionPage: showsPermissionPage(windows),
  };
}

async function findWindow(windowId) {
  try {
    return await api.windows.get(windowId, { populate: true });
  } catch {
    return null;
  }
}

// A tab sent to a new address while the page it was loading is still on its
// way first shows that page, then goes where it was sent. The app looks
// again as that page arrives and asks for the same send: sending it anew
// then would drop the load under way and start it over, so the tab would
// show the page it should leave for longer still. A tab's last send is kept
// until that load ends (it arrives or fails) or a newer load in the tab
// replaces it; one kept longer than this is sent anew all the same, so a
// load that ends without a word is never waited for.
const SEND_PATIENCE_MS = 2000;

// Tab id -> { url, at, started } of the last send to that tab.
const sends = new Map();

function sameAddress(a, b) {
  try {
    return new URL(a).href === new URL(b).href;
  } catch {
    return a === b;
  }
}

function sendUnderWay(tabId, url) {
  const sent = sends.get(tabId);
  return Boolean(sent) && sameAddress(sent.url, url) && performance.now() - sent.at < SEND_PATIENCE_MS;
}

function loadStarted(details) {
  const sent = sends.get(details.tabId);
  if (!sent || details.frameId !== 0) {
    return;
  }
  if (sameAddress(sent.url, details.url)) {
    sent.started = true;
  } else if (sent.started) {
    sends.delete(details.tabId); // a newer load took its place
  }
}

function loadEnded(details) {
  const sent = sends.get(details.tabId);
  if (sent && details.frameId === 0 && sameAddress(sent.url, details.url)) {
    sends.delete(details.tabId);
  }
}

async function setTabURL(request) {
  const window = await findWindow(request.window);
  if (!window) {
    return { error: "noSuchObject", message: "No window has that id." };
  }
  const tab = (window.tabs ?? []).find((candidate) => candidate.index === request.tab);
  if (!tab) {
    return { error: "noSuchObject", message: "The window has no tab at that place." };
  }
  // Only a tab that still shows what the app read: one the user moved on
  // from is left alone.
  if (tabAddress(tab) !== request.expected) {
    return { done: false };
  }
  if (sendUnderWay(tab.id, request.url)) {
    return { done: true };
  }
  sends.set(tab.id, { url: request.url, at: performance.now(), started: false });
  try {
    await api.tabs.update(tab.id, { url: request.url });
  } catch (error) {
    sends.delete(tab.id);
    throw error;
  }
  return { done: true };
}

// How long a close may take before it counts as under way: closing a
// browser's last window can take seconds on a busy machine, longer than the
// app waits for an answer, and the window goes all the same.
const CLOSE_ANSWER_MS = 250;

async function closeWindow(request) {
  try {
    await api.windows.get(request.window);
  } catch {
    return { error: "noSuchObject", message: "No window has that id." };
  }
  const closing = api.windows.remove(request.window);
  let timer;
  const underWay = new Promise((resolve) => {
    timer = setTimeout(resolve, CLOSE_ANSWER_MS);
  });
  try {
    await Promise.race([closing, underWay]);
  } finally {
    clearTimeout(timer);
  }
  return { done: true };
}

// Hosts the app blocks whatever the rest of the address, sent to its block
// page before the browser asks for the page: the app's look at the tabs
// comes only after the page has begun to arrive. The app gives them anew
// whole, and again before each lease runs out; redirects whose lease ran out
// (the app quit or crashed) are dropped, so they never outlive it.
// The host is taken only from an address without user name or password,
// as the app reads those. The filter takes the whole address: the browser
// keeps whatever it leaves after the page it puts in place of the match.
const REDIRECT_FILTER = "^https?://([^/?#@:]+)(?::[0-9]+)?(?:[/?#].*)?$";
const MAX_LEASE_SECONDS = 600;
let leaseTimer = null;
// Requests that send tabs somewhere wait for the redirects given before
// them, so a tab sent back to a site that just opened meets no old redirect.
let redirectsGiven = Promise.resolve();

// Every change of the redirects runs after the one before it: a lease that
// ends while new ones are given can't remove the new ones.
function inTurn(change) {
  const turn = redirectsGiven.then(change);
  redirectsGiven = turn.catch(() => {});
  return turn;
}

function isTextList(value) {
  return Array.isArray(value) && value.every((item) => typeof item === "string" && item.length > 0);
}

async function replaceRedirects(rules) {
  const dnr = api.declarativeNetRequest;
  const old = await dnr.getSessionRules();
  await dnr.updateSessionRules({ removeRuleIds: old.map((rule) => rule.id), addRules: rules });
}

function dropRedirects() {
  clearTimeout(leaseTimer);
  leaseTimer = null;
  return replaceRedirects([]).catch(() => {
    // Redirects never outlive their lease: tried again until they go.
    leaseTimer = setTimeout(() => inTurn(dropRedirects), 1000);
  });
}

async function setRedirects(request) {
  const rules = request.rules;
  const lease = request.lease;
  if (!Array.isArray(rules) || !Number.isFinite(lease) || lease <= 0 ||
      !rules.every((rule) => rule !== null && typeof rule === "object" && isTextList(rule.hosts) &&
        rule.hosts.length > 0 && isTextList(rule.except) && typeof rule.pageBefore === "string" &&
        typeof rule.pageAfter === "string")) {
    return { error: "failed", message: "The request is missing a field." };
  }
  if (!api.declarativeNetRequest) {
    return { error: "failed", message: "This browser can't redirect by itself." };
  }
  // In the substitution a backslash and a digit stand for a group.
  const literal = (text) => text.replaceAll("\\", "\\\\");
  const made = rules.map((rule, index) => ({
    id: index + 1,
    // The first rule wins, as the first block does in the app.
    priority: rules.length - index,
    action: {
      type: "redirect",
      redirect: { regexSubstitution: literal(rule.pageBefore) + "\\1" + literal(rule.pageAfter) },
    },
    condition: {
      regexFilter: REDIRECT_FILTER,
      requestDomains: rule.hosts,
      ...(rule.except.length > 0 ? { excludedRequestDomains: rule.except } : {}),
      resourceTypes: ["main_frame"],
    },
  }));
  clearTimeout(leaseTimer);
  try {
    await replaceRedirects(made);
  } catch (error) {
    // Old redirects never stay in place of new ones: none is better.
    await dropRedirects();
    return { error: "failed", message: String(error?.message ?? error) };
  }
  leaseTimer = setTimeout(() => inTurn(dropRedirects), Math.min(lease, MAX_LEASE_SECONDS) * 1000);
  return { done: true };
}

// The app opens a web address in this browser (a site to try a block on),
// never an address of another kind.
async function openTab(request) {
  let url;
  try {
    url = new URL(request.url);
  } catch {
    return { error: "failed", message: "That is not a web address." };
  }
  if ((url.protocol !== "http:" && url.protocol !== "https:") || request.url.length > 8192) {
    return { error: "failed", message: "That is not a web address." };
  }
  await api.tabs.create({ url: url.href });
  return { done: true };
}

// Opens this extension's own details page, where the user allows it in
// private windows (Firefox: the add-ons page). Chromium has a browser
// namespace too: the extension's own address tells the two apart.
async function showDetails() {
  const firefox = api.runtime.getURL("").startsWith("moz-extension:");
  const page = firefox ? "about:addons" : `chrome://extensions/?id=${api.runtime.id}`;
  await api.tabs.create({ url: page });
  return { done: true };
}

function isWindowId(value) {
  return Number.isSafeInteger(value);
}

async function answer(request) {
  if (request.call === "redirects") {
    return inTurn(() => setRedirects(request));
  }
  await redirectsGiven;
  switch (request.call) {
    case "state":
      return { privateWindows: await privateWindowsAllowed(), permissionPage: await permissionPageOpen() };
    case "windows":
      return sendWindows(request);
    case "setTabURL":
      if (!isWindowId(request.window) || !Number.isSafeInteger(request.tab) ||
          typeof request.expected !== "string" || typeof request.url !== "string") {
        return { error: "failed", message: "The request is missing a field." };
      }
      return setTabURL(request);
    case "openTab":
      if (typeof request.url !== "string") {
        return { error: "failed", message: "The request is missing a field." };
      }
      return openTab(request);
    case "showDetails":
      return showDetails();
    case "closeWindow":
      if (!isWindowId(request.window)) {
        return { error: "failed", message: "The request is missing a field." };
      }
      return closeWindow(request);
    default:
      return { error: "failed", message: "Unknown call." };
  }
}

function post(message) {
  try {
    port?.postMessage(message);
  } catch {
    // The port closed meanwhile; the alarm below connects again.
  }
}

async function onMessage(request) {
  if (typeof request !== "object" || request === null || !Number.isSafeInteger(request.id)) {
    return;
  }
  let reply;
  try {
    reply = await answer(request);
  } catch (error) {
    reply = { error: "failed", message: String(error?.message ?? error) };
  }
  post({ id: request.id, ...reply });
}

// Tells the app that something may need a look now, with the address a
// tab started loading when there is one.
function tell(event, url) {
  post(url === undefined ? { event } : { event, url: capAddress(url) });
}

// A host that can't start yet is tried again soon, then less often, and
// after that on the alarm: the app writes the host's manifest into a profile
// folder of the browser's own only once it sees the browser run, which may be
// after this script first tried, and a browser that can't be read is closed
// within seconds while something is locked.
const RETRY_MS = [1000, 2000, 4000, 8000, 16000];
let retries = 0;
let retryTimer = null;

function retrySoon() {
  if (retryTimer !== null || retries >= RETRY_MS.length) {
    return;
  }
  retryTimer = setTimeout(() => {
    retryTimer = null;
    connect();
  }, RETRY_MS[retries++]);
}

function connect() {
  if (port) {
    return;
  }
  let opened;
  try {
    opened = api.runtime.connectNative(HOST);
  } catch {
    retrySoon();
    return;
  }
  port = opened;
  opened.onMessage.addListener((request) => {
    retries = 0; // the host answers: a later loss is tried again soon too
    return onMessage(request);
  });
  opened.onDisconnect.addListener(() => {
    // Reading lastError marks it seen.
    void api.runtime.lastError;
    if (port === opened) {
      port = null;
      retrySoon();
    }
  });
}

api.windows.onFocusChanged.addListener(noteFocus);
api.windows.onRemoved.addListener((windowId) => {
  focusOrder = focusOrder.filter((id) => id !== windowId);
});
api.windows.onCreated.addListener(() => tell("window"));
// A tab that starts loading a new address needs a look, and again when the
// page arrives: one sent away while its page was on its way can end up
// showing that page all the same. So does a page that changes its own
// address through its history. Only the top frame's address counts. (The
// navigation events, unlike the tabs' own, don't carry whole tabs, whose
// addresses may be huge.)
// A load that starts names its address: the browser may send it to the
// block page itself, and then no look at the tab ever sees it. A page the
// browser loads ahead, unseen, is no visit.
api.webNavigation.onBeforeNavigate.addListener((details) => {
  if (details.frameId === 0) {
    tell("navigation", details.documentLifecycle === "prerender" ? undefined : details.url);
  }
});
for (const event of [api.webNavigation.onCommitted, api.webNavigation.onHistoryStateUpdated]) {
  event.addListener((details) => {
    if (details.frameId === 0) {
      tell("navigation");
    }
  });
}

api.webNavigation.onBeforeNavigate.addListener(loadStarted);
api.webNavigation.onCommitted.addListener(loadEnded);
api.webNavigation.onErrorOccurred.addListener(loadEnded);
api.tabs.onRemoved.addListener((tabId) => sends.delete(tabId));

// The host stays up while the app is away, so the port normally lives as
// long as the browser; the alarm brings it back if the host ends anyway, as
// often as the browser lets an alarm ring.
api.alarms.create("halvenmoor-reconnect", { periodInMinutes: 0.5 });
// Redirects left from before this script started have no lease running:
// dropped until the app gives them again.
if (api.declarativeNetRequest) {
  inTurn(dropRedirects);
}
api.alarms.onAlarm.addListener(connect);
api.runtime.onStartup.addListener(connect);
api.runtime.onInstalled.addListener(connect);
connect();
