// The shell bridge: installed by the desktop shell into the top frame before
// any page script runs, and called with this launch's secret. Requests carry
// the secret, so a frame without this closure cannot speak for the page.
// Messages and answers larger than one part travel in parts (see
// src/lib/message_parts.hpp), so that neither side stalls on a large document.
(function installPlotchShell(secret) {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.plotch;
  if (!channel || Object.prototype.hasOwnProperty.call(window, '__plotchShell')) return;
  const post = channel.postMessage.bind(channel);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const PART_CHARS = 128 * 1024; // at most 384 KiB of UTF-8, about what the shell sends in one part
  const PARTS_KEY = 'plotch.parts';
  const callbacks = new Map();
  let nextCallback = 1;
  let nextMessage = 1;

  function send(message) {
    if (message.length <= PART_CHARS) return Promise.resolve(post(message));
    const id = nextMessage++;
    const cuts = [0];
    while (cuts[cuts.length - 1] < message.length) {
      let end = Math.min(cuts[cuts.length - 1] + PART_CHARS, message.length);
      // Never between the two halves of a surrogate pair.
      const last = message.charCodeAt(end - 1);
      if (end < message.length && last >= 0xd800 && last <= 0xdbff) end -= 1;
      cuts.push(end);
    }
    const count = cuts.length - 1;
    // One part at a time: the shell's main loop takes each on its own turn.
    let sent = Promise.resolve(null);
    for (let index = 0; index < count; index++) {
      const head = '\u0001' + stringify({ secret, part: id, index, count }) + '\n';
      sent = sent.then(() => post(head + message.slice(cuts[index], cuts[index + 1])));
    }
    return sent;
  }

  // An answer or event the shell kept back in parts, put together again.
  async function whole(value) {
    const parts = value !== null && typeof value === 'object' ? value[PARTS_KEY] : undefined;
    if (!parts) return value;
    const texts = [];
    for (let index = 0; index < parts.count; index++) {
      texts.push(await post(stringify({ secret, cmd: 'plotch:part', args: { id: parts.id, index } })));
    }
    return parse(texts.join(''));
  }

  function invoke(cmd, args) {
    try {
      return send(stringify({ secret, cmd: String(cmd), args: args == null ? {} : args })).then(whole);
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
      whole(record).then((r) => {
        const callback = callbacks.get(key);
        if (callback) callback(r);
      }, () => {});
    },
  });
  Object.defineProperty(window, '__plotchShell', {
    value: Object.freeze({ invoke, transformCallback, unregisterCallback }),
    enumerable: true,
  });
})
