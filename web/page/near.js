// The "Stations near you" panel: a ZIP code or the browser's location is
// sent to the server's GET /near, and its JSON answer drawn as a table and a
// polar chart.  An answer is built whole before it replaces what the panel
// shows, so the panel never shows half of one; a refusal or a failure is
// said in the panel instead.
"use strict";

(() => {
  const svgNs = "http://www.w3.org/2000/svg";
  const chartRadius = 150;   // the outer ring, in the chart's units
  const chartRoom = 200;     // from the centre to the chart's edge
  const markRadius = 5;
  const labelLine = 12, labelEm = 6.5;  // a label's height and a letter's width, roughly
  const locateTimeout = 20000;  // ms the browser may take to find where it is
  // The classes of reception, best first, and how the chart shows each.
  const classes = [
    { name: "strong", colour: "#55ff55" },
    { name: "moderate", colour: "#ffff55" },
    { name: "weak", colour: "#ffaa00" },
    { name: "fringe", colour: "#ff5555" },
    { name: "none", colour: "#888888" },
  ];

  const form = document.getElementById("near-form");
  const zipBox = document.getElementById("near-zip");
  const showButton = document.getElementById("near-show");
  const locateButton = document.getElementById("near-locate");
  const status = document.getElementById("near-status");
  const answerBox = document.getElementById("near-answer");

  const token = new URLSearchParams(location.hash.slice(1)).get("token");
  // What the panel shows, for its reader and for tests.
  // drawnMs: from the last request to its answer on the screen.
  const near = { busy: false, answer: null, error: null, asked: null, drawnMs: null };
  (window.kavorn || (window.kavorn = {})).near = near;

  function say(words, trouble) {
    status.textContent = words;
    status.classList.toggle("trouble", !!trouble);
    status.setAttribute("role", trouble ? "alert" : "status");
  }

  function setBusy(busy) {
    near.busy = busy;
    for (const control of [zipBox, showButton, locateButton]) control.disabled = busy;
    answerBox.setAttribute("aria-busy", busy ? "true" : "false");
  }

  // ---- figures as the table shows them, tenths as kavorn-find gives them;
  // a missing value is a dash.
  const dash = "\u2014";
  function figure(value, unit) {
    if (value === null || value === undefined) return dash;
    return `${value}${unit ? "\u00a0" + unit : ""}`;
  }
  function tenths(value, unit) {
    return typeof value === "number" ? figure(value.toFixed(1), unit) : figure(value, unit);
  }
  function directional(value) {
    return value === "yes";
  }

  function placeWords(answer) {
    const place = answer.place || {};
    const point = `${place.latitude}, ${place.longitude}`;
    return place.zip ? `ZIP code ${place.zip} (${point})` : point;
  }

  function declinationWords(answer) {
    if (answer.declination === null || answer.declination === undefined)
      return "no magnetic bearings" + (answer.no_declination ? `: ${answer.no_declination}` : "");
    const d = answer.declination;
    return `magnetic declination ${Math.abs(d).toFixed(1)}\u00b0 ${d < 0 ? "west" : "east"}`;
  }

  // ---- the table
  // Units in the headings, so that the figures stay narrow.
  const columns = [
    { heading: "Call sign", cell: (s) => s.call },
    { heading: "Ch", cell: (s) => figure(s.channel), number: true, title: "RF channel" },
    { heading: "Band", cell: (s) => figure(s.band) },
    { heading: "km", cell: (s) => tenths(s.km), number: true, title: "distance" },
    { heading: "True \u00b0", cell: (s) => tenths(s.bearing), number: true,
      title: "true bearing, clockwise from north" },
    { heading: "Magnetic \u00b0", cell: (s) => tenths(s.magnetic_bearing), number: true,
      title: "magnetic bearing, as a compass reads it" },
    { heading: "Field dBu", cell: (s) => tenths(s.field_90_dbu), number: true,
      title: "F(50,90): the field at half the places nine tenths of the time" },
    { heading: "Margin dB", cell: (s) => tenths(s.margin_db), number: true,
      title: "the field less the DTV threshold of the channel's band" },
    { heading: "Reception", cell: (s, answer) => receptionWords(s, answer) },
    { heading: "DA", cell: (s) => (directional(s.directional) ? "DA" : ""),
      title: "a directional antenna, whose field here is a best case" },
  ];

  function receptionWords(station, answer) {
    const advice = (answer.antennas || {})[station.reception];
    return advice ? `${station.reception}: ${advice}` : figure(station.reception);
  }

  function table(answer) {
    const t = document.createElement("table");
    t.id = "near-table";
    const caption = t.createCaption();
    caption.textContent = `Stations near ${placeWords(answer)}`;
    const head = t.createTHead().insertRow();
    for (const column of columns) {
      const th = document.createElement("th");
      th.scope = "col";
      th.textContent = column.heading;
      if (column.title) th.title = column.title;
      head.appendChild(th);
    }
    const body = t.createTBody();
    for (const station of answer.stations) {
      const row = body.insertRow();
      row.dataset.call = station.call;
      columns.forEach((column, k) => {
        const cell = k === 0 ? document.createElement("th") : document.createElement("td");
        if (k === 0) cell.scope = "row";
        cell.textContent = column.cell(station, answer);
        if (column.number) cell.className = "number";
        row.appendChild(cell);
      });
      if (classes.some((c) => c.name === station.reception)) row.classList.add("reception-" + station.reception);
    }
    return t;
  }

  // ---- the chart: north up, each tower at its true bearing and distance.
  function svg(name, attributes, text) {
    const element = document.createElementNS(svgNs, name);
    for (const [key, value] of Object.entries(attributes || {})) element.setAttribute(key, value);
    if (text !== undefined) element.textContent = text;
    return element;
  }

  // Rings 1, 2, 2.5 or 5 times a power of ten apart, at most 5 of them.
  function rings(farthest) {
    const far = Math.max(farthest, 1);
    for (let power = 1; ; power *= 10)
      for (const step of [1, 2, 2.5, 5].map((m) => m * power))
        if (step * 5 >= far) return { step, count: Math.max(1, Math.ceil(far / step - 1e-9)) };
  }

  function at(km, bearing, outer) {
    if (bearing === null || bearing === undefined) return { x: 0, y: 0 };
    const r = (km / outer) * chartRadius, a = (bearing * Math.PI) / 180;
    return { x: r * Math.sin(a), y: -r * Math.cos(a) };
  }

  function round(n) {
    return Math.round(n * 100) / 100;
  }

  function chart(answer) {
    const stations = answer.stations;
    const farthest = Math.max(0, ...stations.map((s) => s.km || 0));
    const scale = rings(farthest), outer = scale.step * scale.count;
    const picture = svg("svg", {
      id: "near-chart", viewBox: `${-chartRoom} ${-chartRoom} ${2 * chartRoom} ${2 * chartRoom + 40}`,
      role: "img", "data-outer-km": outer, "data-radius": chartRadius,
      "aria-label": `Polar chart of ${stations.length} stations round ${placeWords(answer)}, ` +
                    `north up, rings every ${scale.step} km`,
    });
    picture.appendChild(svg("title", {}, `Stations round ${placeWords(answer)} on ${answer.date}`));
    for (let k = 1; k <= scale.count; k++) {
      const r = (k / scale.count) * chartRadius;
      picture.appendChild(svg("circle", { class: "ring", cx: 0, cy: 0, r: round(r) }));
      picture.appendChild(svg("text", { class: "ring-label", x: 3, y: round(-r + 12) }, `${scale.step * k} km`));
    }
    picture.appendChild(svg("line", { class: "north", x1: 0, y1: 0, x2: 0, y2: -chartRadius - 12 }));
    picture.appendChild(svg("text", { class: "north", x: -3, y: -chartRadius - 16 }, "N"));
    if (answer.declination !== null && answer.declination !== undefined) {
      const tip = at(outer * 1.08, answer.declination, outer);
      picture.appendChild(svg("line", { class: "magnetic", x1: 0, y1: 0, x2: round(tip.x), y2: round(tip.y) }));
      picture.appendChild(svg("text", { class: "magnetic", x: round(tip.x + (answer.declination < 0 ? -4 : 4)), y: round(tip.y - 4),
                                        "text-anchor": answer.declination < 0 ? "end" : "start" }, "MN"));
    }
    picture.appendChild(svg("circle", { class: "place", cx: 0, cy: 0, r: 3 }));
    const labels = [];
    for (const station of stations) {
      const p = at(station.km, station.bearing, outer);
      const colour = (classes.find((c) => c.name === station.reception) || classes[classes.length - 1]).colour;
      const mark = svg("g", { class: "station", "data-call": station.call,
                              "data-x": round(p.x), "data-y": round(p.y) });
      mark.appendChild(svg("title", {}, `${station.call}, channel ${station.channel}: ` +
                                        `${tenths(station.km, "km")}, ${receptionWords(station, answer)}`));
      mark.appendChild(svg("circle", {
        cx: round(p.x), cy: round(p.y), r: markRadius, stroke: colour,
        fill: directional(station.directional) ? "none" : colour,
      }));
      // Labels on the east side go to the mark's left, inside the chart;
      // towers on one hill get their labels one under another.
      const east = p.x > chartRadius * 0.4, words = `${station.call} ${station.channel}`;
      const width = words.length * labelEm, x = east ? p.x - markRadius - 2 : p.x + markRadius + 2;
      const box = { left: east ? x - width : x, right: east ? x : x + width, top: p.y - 8 };
      while (labels.some((b) => b.left < box.right && box.left < b.right && Math.abs(b.top - box.top) < labelLine))
        box.top += labelLine;
      labels.push(box);
      mark.appendChild(svg("text", { x: round(x), y: round(box.top + 12), "text-anchor": east ? "end" : "start" },
                           words));
      picture.appendChild(mark);
    }
    const legend = svg("g", { class: "legend" });
    classes.forEach((c, k) => {
      const x = -chartRoom + 8 + k * 78, y = chartRoom + 20;
      legend.appendChild(svg("circle", { cx: x, cy: y, r: markRadius, fill: c.colour, stroke: c.colour }));
      legend.appendChild(svg("text", { x: x + 9, y: y + 4 }, c.name));
    });
    legend.appendChild(svg("text", { x: -chartRoom + 8, y: chartRoom + 38 }, "hollow: directional (a best case)"));
    picture.appendChild(legend);
    return picture;
  }

  function show(answer) {
    if (!answer || !Array.isArray(answer.stations) || !answer.place)
      throw new Error("The server's answer is not a list of stations.");
    const heading = document.createElement("p");
    heading.id = "near-place";
    heading.textContent = `${placeWords(answer)} on ${answer.date}: ${declinationWords(answer)}.`;
    const parts = [heading];
    if (answer.stations.length) {
      parts.push(chart(answer), table(answer));
    } else {
      const none = document.createElement("p");
      none.textContent = "No station is listed that near.";
      parts.push(none);
    }
    answerBox.replaceChildren(...parts);
    answerBox.hidden = false;
    near.answer = answer;
    near.error = null;
    const n = answer.stations.length;
    say(`Found ${n} ${n === 1 ? "station" : "stations"}.`);
  }

  function fail(words) {
    near.answer = null;
    near.error = words;
    answerBox.replaceChildren();
    answerBox.hidden = true;
    say(words, true);
  }

  async function ask(question, what) {
    if (near.busy) return;
    const query = new URLSearchParams(question);
    if (token) query.set("token", token);
    near.asked = question;
    near.drawnMs = null;
    const started = performance.now();
    setBusy(true);
    say(`Looking up the stations near ${what}\u2026`);
    try {
      let response;
      try {
        response = await fetch("/near?" + query.toString(), { cache: "no-store" });
      } catch (e) {
        return fail("The server could not be reached. Is kavorn-web still running?");
      }
      let body = null;
      try { body = await response.json(); } catch (e) { body = null; }
      if (!response.ok || !body)
        return fail((body && body.error) || `The server gave no answer (HTTP ${response.status}).`);
      try { show(body); } catch (e) { return fail(e.message); }
      requestAnimationFrame(() => { near.drawnMs = performance.now() - started; });
    } finally {
      setBusy(false);
    }
  }

  form.addEventListener("submit", (event) => {
    event.preventDefault();
    const zip = zipBox.value.trim();
    if (!/^[0-9]{5}$/.test(zip)) {
      fail(`A ZIP code is five digits, such as 78701${zip ? `, not \u201c${zip}\u201d` : ""}.`);
      zipBox.focus();
      return;
    }
    ask({ zip }, `ZIP code ${zip}`);
  });

  locateButton.addEventListener("click", () => {
    if (!navigator.geolocation || !window.isSecureContext) {
      fail("This browser gives its location only to a page on the loopback address or over https.");
      return;
    }
    setBusy(true);
    say("Asking the browser where you are\u2026");
    navigator.geolocation.getCurrentPosition(
      (position) => {
        setBusy(false);
        const lat = position.coords.latitude.toFixed(5), lon = position.coords.longitude.toFixed(5);
        ask({ lat, lon }, `${lat}, ${lon}`);
      },
      (error) => {
        setBusy(false);
        fail(error.code === error.PERMISSION_DENIED
               ? "The browser was not allowed to tell your location. Enter a ZIP code instead."
               : "The browser could not tell your location. Enter a ZIP code instead.");
      },
      { timeout: locateTimeout, maximumAge: 600000 });
  });
})();
