// The shell bridge: installed by the desktop shell into the top frame before
// any page script runs, and called with this launch's secret. Requests carry
// the secret, so a frame without this closure cannot speak for the page.
(function installPlotchShell(secret) {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.plotch;
  if (!channel || Object.prototype.hasOwnProperty.call(window, '__plotchShell')) return;
  const post = channel.postMessage.bind(channel);
  const stringify = JSON.stringify;
  const callbacks = new Map();
  let nextCallback = 1;

  function invoke(cmd, args) {
    try {
      return Promise.resolve(post(stringify({ secret, cmd: String(cmd), args: args == null ? {} : args })));
    } catch (error) {
      return Promise.reject(error);
    }
  }

  function transformCallback(callback) {
    const key = nextCallback++;
    callbacks.set(key, callback);
    return key;
  }

  function unregisterCallback(key) {
    callbacks.delete(key);
  }

  Object.defineProperty(window, '__plotchShellEvent', {
    value: function deliver(key, record) {
      const callback = callbacks.get(key);
      if (callback) callback(record);
    },
  });
  Object.defineProperty(window, '__plotchShell', {
    value: Object.freeze({ invoke, transformCallback, unregisterCallback }),
    enumerable: true,
  });
})
