// Halven Moor's companion: answers the app's questions about this browser's
// windows and tabs, through the native-messaging host com.halvenmoor.bridge.
// Every request is plain data ({"id", "call", ...}); nothing in it is ever
// evaluated. Works in Chromium-family browsers and in Firefox.
"use strict";

const api = globalThis.browser ?? globalThis.chrome;
const HOST = "com.halvenmoor.bridge";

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

api.windows.onFocusChanged.addListener(noteFocus);
api.windows.onRemoved.addListener((windowId) => {
  focusOrder = focusOrder.filter((id) => id !== windowId);
});

function tabAddress(tab) {
  return tab.url || tab.pendingUrl || "";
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

async function listWindows() {
  const windows = await api.windows.getAll({ populate: true, windowTypes: ["normal"] });
  return frontToBack(windows).map((window) => ({
    id: window.id,
    incognito: Boolean(window.incognito),
    tabs: [...(window.tabs ?? [])].sort((a, b) => a.index - b.index).map(tabAddress),
  }));
}

async function findWindow(windowId) {
  try {
    return await api.windows.get(windowId, { populate: true });
  } catch {
    return null;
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
  await api.tabs.update(tab.id, { url: request.url });
  return { done: true };
}

async function closeWindow(request) {
  if (!(await findWindow(request.window))) {
    return { error: "noSuchObject", message: "No window has that id." };
  }
  await api.windows.remove(request.window);
  return { done: true };
}

function isWindowId(value) {
  return Number.isSafeInteger(value);
}

async function answer(request) {
  switch (request.call) {
    case "windows":
      return { windows: await listWindows() };
    case "setTabURL":
      if (!isWindowId(request.window) || !Number.isSafeInteger(request.tab) ||
          typeof request.expected !== "string" || typeof request.url !== "string") {
        return { error: "failed", message: "The request is missing a field." };
      }
      return setTabURL(request);
    case "closeWindow":
      if (!isWindowId(request.window)) {
        return { error: "failed", message: "The request is missing a field." };
      }
      return closeWindow(request);
    default:
      return { error: "failed", message: "Unknown call." };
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
  port?.postMessage({ id: request.id, ...reply });
}

function connect() {
  if (port) {
    return;
  }
  try {
    port = api.runtime.connectNative(HOST);
  } catch {
    port = null;
    return;
  }
  port.onMessage.addListener(onMessage);
  port.onDisconnect.addListener(() => {
    // Reading lastError marks it seen; the alarm below tries again.
    void api.runtime.lastError;
    port = null;
  });
}

// The host stays up while the app is away, so the port normally lives as
// long as the browser; the alarm brings it back if the host ends anyway.
api.alarms.create("halvenmoor-reconnect", { periodInMinutes: 1 });
api.alarms.onAlarm.addListener(connect);
api.runtime.onStartup.addListener(connect);
api.runtime.onInstalled.addListener(connect);
connect();
