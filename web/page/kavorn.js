// The page's side of a kavorn-web session: xterm.js draws the terminal's
// bytes and sends the keys back; text frames from the server bring the
// tones, which Web Audio plays as square waves, the print-outs, and the
// program's end.
"use strict";

(() => {
  const columns = 80, rows = 25;
  const breakByte = 0x1c;    // Ctrl+\: the terminal's Ctrl+Break
  const audioLead = 60;      // ms between a tone's message and its sound
  const rejoinGap = 1000;    // ms of silence after which the tones take a new start
  const volume = 0.08;

  // The PC's 16 colours, in the terminal's order (the PC's brown is ANSI yellow).
  const theme = {
    foreground: "#aaaaaa", background: "#000000", cursor: "#aaaaaa", cursorAccent: "#000000",
    black: "#000000", red: "#aa0000", green: "#00aa00", yellow: "#aa5500",
    blue: "#0000aa", magenta: "#aa00aa", cyan: "#00aaaa", white: "#aaaaaa",
    brightBlack: "#555555", brightRed: "#ff5555", brightGreen: "#55ff55", brightYellow: "#ffff55",
    brightBlue: "#5555ff", brightMagenta: "#ff55ff", brightCyan: "#55ffff", brightWhite: "#ffffff",
  };
  const fontFamily = '"Kavorn Mono", "DejaVu Sans Mono", monospace';

  const screen = document.getElementById("screen");
  const status = document.getElementById("status");
  const muteButton = document.getElementById("mute");
  const jobList = document.getElementById("jobs");

  const terminal = new Terminal({
    cols: columns, rows: rows, scrollback: 0, theme, fontFamily, fontSize: 16,
    cursorBlink: true, screenReaderMode: true, allowTransparency: false,
  });

  // What the page has been told, for its reader and for tests.
  const kavorn = window.kavorn = { terminal, tones: [], jobs: [], ended: null, audio: "none" };

  function say(words, ended) {
    status.textContent = words;
    status.classList.toggle("ended", !!ended);
  }

  // ---- size: the whole 80 x 25 in the window, as large as it fits.
  function cellSize() {
    const probe = document.createElement("span");
    probe.style.cssText = "position:absolute;visibility:hidden;white-space:pre;line-height:normal;font-size:100px";
    probe.style.fontFamily = fontFamily;
    probe.textContent = "W".repeat(32);
    document.body.appendChild(probe);
    const box = probe.getBoundingClientRect();
    probe.remove();
    return { width: box.width / 32 / 100, height: box.height / 100 };
  }
  function fit() {
    const cell = cellSize();
    const room = screen.getBoundingClientRect();
    const size = Math.floor(Math.min(room.width / (columns * cell.width), room.height / (rows * cell.height)));
    terminal.options.fontSize = Math.max(6, size);
  }

  // ---- the connection
  const token = new URLSearchParams(location.hash.slice(1)).get("token");
  const address = (location.protocol === "https:" ? "wss://" : "ws://") + location.host + "/session" +
                  (token ? "?token=" + encodeURIComponent(token) : "");
  let socket = null;
  const encoder = new TextEncoder();

  function send(bytes) {
    if (socket && socket.readyState === WebSocket.OPEN && !kavorn.ended) socket.send(bytes);
  }
  function sendBreak() {
    startAudio();
    send(new Uint8Array([breakByte]));
    terminal.focus();
  }

  // ---- sound: one square wave, its gain switched on the program's schedule.
  const sound = { context: null, oscillator: null, gain: null, offset: null, lastAt: -Infinity,
                  muted: localStorage.getItem("kavorn-muted") === "1", current: null };
  function startAudio() {
    try {
      if (!sound.context) {
        const context = new AudioContext();
        const oscillator = context.createOscillator();
        const gain = context.createGain();
        oscillator.type = "square";
        gain.gain.value = 0;
        oscillator.connect(gain).connect(context.destination);
        oscillator.start();
        Object.assign(sound, { context, oscillator, gain });
      }
      if (sound.context.state === "suspended") sound.context.resume();
      kavorn.audio = sound.context.state;
      sound.context.onstatechange = () => { kavorn.audio = sound.context.state; };
    } catch (e) {
      kavorn.audio = "unavailable";
    }
  }
  function showMute() {
    muteButton.setAttribute("aria-pressed", sound.muted ? "true" : "false");
    muteButton.textContent = sound.muted ? "Sound muted" : "Mute sound";
  }
  function setMuted(muted) {
    sound.muted = muted;
    localStorage.setItem("kavorn-muted", muted ? "1" : "0");
    if (muted && sound.context) {
      const now = sound.context.currentTime;
      sound.gain.gain.cancelScheduledValues(now);
      sound.gain.gain.setValueAtTime(0, now);
    }
    showMute();
  }
  // at: ms on the program's clock; hz 0: silence from then on.
  function tone(at, hz) {
    if (sound.current) {
      sound.current.ms = at - sound.current.at;
      sound.current = null;
    }
    let entry = null;
    if (hz > 0) {
      entry = sound.current = { at, hz, ms: null, played: false };
      kavorn.tones.push(entry);
    }
    const context = sound.context;
    if (!context || sound.muted || context.state !== "running") return;
    const now = context.currentTime * 1000;
    if (sound.offset === null || at - sound.lastAt > rejoinGap || at + sound.offset < now)
      sound.offset = now + audioLead - at;
    sound.lastAt = at;
    const when = (at + sound.offset) / 1000;
    if (entry) {
      sound.oscillator.frequency.setValueAtTime(hz, when);
      sound.gain.gain.setValueAtTime(volume, when);
      entry.played = true;
    } else {
      sound.gain.gain.setValueAtTime(0, when);
    }
  }

  // ---- print-outs: a download of the text as printed, or the browser's print dialog.
  function printText(text) {
    const area = document.getElementById("print-area");
    area.replaceChildren();
    const pages = text.split("\f");
    if (pages.length > 1 && pages[pages.length - 1].trim() === "") pages.pop();
    for (const page of pages) {
      const pre = document.createElement("pre");
      pre.textContent = page.replace(/\r\n/g, "\n");
      area.appendChild(pre);
    }
    window.print();
  }
  function printout(job, pages, text) {
    kavorn.jobs.push({ job, pages, text });
    document.getElementById("printouts").hidden = false;
    const item = document.createElement("li");
    item.textContent = `Print-out ${job}: ${pages} ${pages === 1 ? "page" : "pages"}`;
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([text], { type: "text/plain;charset=utf-8" }));
    link.download = `kavorn-printout-${job}.txt`;
    link.textContent = "Save as text";
    link.className = "save";
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = "Print";
    button.addEventListener("click", () => printText(text));
    item.append(link, button);
    jobList.appendChild(item);
    say(`Print-out ${job} is ready below the screen.`);
  }

  function message(text) {
    let m;
    try { m = JSON.parse(text); } catch (e) { return; }
    if (m.type === "tone") tone(m.at, m.hz);
    else if (m.type === "print") printout(m.job, m.pages, m.text);
    else if (m.type === "end") kavorn.ended = m;
  }

  function closed(event) {
    terminal.options.disableStdin = true;
    terminal.options.cursorBlink = false;
    if (sound.context) {
      sound.gain.gain.cancelScheduledValues(0);
      sound.gain.gain.setValueAtTime(0, sound.context.currentTime);
    }
    let words;
    if (kavorn.ended) words = kavorn.ended.words + " Reload the page to start it again.";
    else if (event.code === 1009) words = "The page sent more than the server takes at once; the session is closed.";
    else if (event.reason) words = event.reason;
    else words = "The connection to kavorn-web was lost. Reload the page to try again.";
    kavorn.closed = { code: event.code, reason: event.reason };
    say(words, true);
  }

  function connect() {
    socket = new WebSocket(address);
    socket.binaryType = "arraybuffer";
    socket.onopen = () => say("Connected.");
    socket.onmessage = (event) => {
      if (typeof event.data === "string") message(event.data);
      else terminal.write(new Uint8Array(event.data));
    };
    socket.onclose = closed;
  }

  // ---- keys
  terminal.onData((data) => send(encoder.encode(data)));
  terminal.onBinary((data) => send(Uint8Array.from(data, (c) => c.charCodeAt(0) & 0xff)));
  terminal.attachCustomKeyEventHandler((event) => {
    // Ctrl+Pause is Ctrl+Break on a PC keyboard; browsers name it Pause or Cancel.
    if (event.ctrlKey && (event.code === "Pause" || event.key === "Pause" || event.key === "Cancel")) {
      if (event.type === "keydown") sendBreak();
      event.preventDefault();
      return false;
    }
    return true;
  });
  document.getElementById("break").addEventListener("click", sendBreak);
  muteButton.addEventListener("click", () => { setMuted(!sound.muted); terminal.focus(); });
  // Browsers start sound only after the user has done something.
  for (const kind of ["keydown", "pointerdown"]) document.addEventListener(kind, startAudio, true);

  showMute();
  document.fonts.load(`16px ${fontFamily}`).catch(() => {}).finally(() => {
    terminal.open(screen);
    fit();
    new ResizeObserver(fit).observe(screen);  // the window, and the print-outs' list below
    screen.addEventListener("click", () => terminal.focus());
    terminal.focus();
    startAudio();
    connect();
  });
})();
