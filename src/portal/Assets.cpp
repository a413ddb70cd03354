// The portal's own style sheet and script, served as static files (the
// Content-Security-Policy allows no inline script or style). The script
// draws the statistics with Chart.js from /api/stats.
#include "portal/PortalInternal.h"

namespace tav::portal {

// Rows with the class "failed" get a light red ground and bold cells, and "mark" cells a dark red
// bold text. Cells never wrap but headings do, so a wide table scrolls inside a ".scroll" box
// instead of widening the page. The chart grid fits as many columns of at least 420px as the width
// allows. Every element focused from the keyboard gets a 3px amber outline.
const char* const kPortalCss = R"css(
* { box-sizing: border-box; }
body { margin: 0; font-family: "DejaVu Sans", Arial, sans-serif; font-size: 14px; color: #1c1c1c; background: #f6f7f9; }
header { display: flex; flex-wrap: wrap; justify-content: space-between; align-items: center; gap: 8px; padding: 8px 16px; background: #1f3a5f; color: #fff; }
header nav { display: flex; flex-wrap: wrap; gap: 14px; align-items: center; }
header a { color: #fff; text-decoration: none; }
header a:hover, header a:focus { text-decoration: underline; }
header .brand { font-weight: bold; margin-right: 12px; }
header .session { display: flex; gap: 8px; align-items: center; }
header button { background: #fff; color: #1f3a5f; border: 0; border-radius: 3px; padding: 4px 10px; cursor: pointer; }
form.inline { display: inline; margin: 0; }
main { padding: 12px 16px 32px; }
h1 { font-size: 20px; margin: 8px 0 12px; }
h2 { font-size: 16px; margin: 16px 0 8px; }
section { background: #fff; border: 1px solid #dde1e6; border-radius: 4px; padding: 8px 12px; margin-bottom: 12px; }
table { border-collapse: collapse; background: #fff; }
th, td { border: 1px solid #d0d4da; padding: 3px 6px; text-align: left; white-space: nowrap; }
th { background: #e8ecf1; font-weight: 600; vertical-align: top; white-space: normal; }
.scroll { overflow-x: auto; max-width: 100%; }
tr.failed td { background: #fde2d9; font-weight: bold; }
td.mark { color: #9c0006; font-weight: bold; }
.filters { display: flex; flex-wrap: wrap; gap: 8px 14px; align-items: flex-end; margin-bottom: 10px; }
.filters label, .login label, .verify label { display: flex; flex-direction: column; font-size: 12px; gap: 2px; }
input, select, button { font: inherit; padding: 4px 6px; }
form button { background: #1f3a5f; color: #fff; border: 0; border-radius: 3px; padding: 6px 14px; cursor: pointer; }
.login { display: flex; flex-direction: column; gap: 10px; max-width: 320px; }
.verify { display: flex; gap: 12px; align-items: flex-end; flex-wrap: wrap; }
.error { color: #9c0006; font-weight: bold; }
.ok { color: #0b6b2b; font-weight: bold; }
.pager a { margin: 0 6px; }
.reports a { display: inline-block; margin-right: 10px; padding: 6px 12px; border: 1px solid #1f3a5f; border-radius: 3px; text-decoration: none; color: #1f3a5f; }
.charts { display: grid; grid-template-columns: repeat(auto-fit, minmax(420px, 1fr)); gap: 12px; }
figure { margin: 0; background: #fff; border: 1px solid #dde1e6; border-radius: 4px; padding: 8px; }
figcaption { font-weight: 600; margin-bottom: 6px; }
canvas { max-width: 100%; }
:focus-visible { outline: 3px solid #f0a500; outline-offset: 2px; }
)css";

// The script runs once, and only when the page has a "charts" element and Chart is defined. It
// fetches the URL in that element's data-source attribute with same-origin credentials and draws
// up to five charts, skipping any canvas that is missing. Series colours cycle through ten.
// Accepted shares become percentages with one decimal: 0.8437 → round(843.7) / 10 = 84.4, and null
// stays a spanned gap. Each drawn canvas, and the box at the end, gets data-drawn="1". A failure
// in fetching, parsing or drawing sets "error" on the box instead.
const char* const kPortalJs = R"js(
"use strict";
(function () {
  var box = document.getElementById("charts");
  if (!box || typeof Chart === "undefined") { return; }
  var colours = ["#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd", "#8c564b",
                 "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"];
  function series(list) {
    return list.map(function (s, i) {
      return { label: s.name, data: s.counts, backgroundColor: colours[i % colours.length],
               borderColor: colours[i % colours.length] };
    });
  }
  function draw(id, config) {
    var canvas = document.getElementById("chart-" + id);
    if (!canvas) { return; }
    config.options = Object.assign({ animation: false, responsive: false,
                                     plugins: { legend: { position: "bottom" } } },
                                   config.options || {});
    new Chart(canvas.getContext("2d"), config);
    canvas.setAttribute("data-drawn", "1");
  }
  fetch(box.getAttribute("data-source"), { credentials: "same-origin" })
    .then(function (r) { return r.json(); })
    .then(function (d) {
      draw("perSite", { type: "bar", data: { labels: d.weeks, datasets: series(d.perSite) },
                        options: { scales: { x: { stacked: true }, y: { stacked: true, beginAtZero: true } } } });
      draw("perOperator", { type: "bar", data: { labels: d.weeks, datasets: series(d.perOperator) },
                            options: { scales: { x: { stacked: true }, y: { stacked: true, beginAtZero: true } } } });
      draw("acceptedShare", { type: "line", data: { labels: d.weeks, datasets: [{
              label: document.getElementById("chart-acceptedShare").getAttribute("data-label"),
              data: d.acceptedShare.map(function (v) { return v === null ? null : Math.round(v * 1000) / 10; }),
              borderColor: "#2ca02c", backgroundColor: "#2ca02c", spanGaps: true }] },
            options: { scales: { y: { min: 0, max: 100, ticks: { callback: function (v) { return v + " %"; } } } } } });
      draw("shortTime", { type: "bar", data: { labels: d.weeks, datasets: [{
              label: document.getElementById("chart-shortTime").getAttribute("data-label"),
              data: d.shortTime, backgroundColor: "#d62728" }] },
            options: { scales: { y: { beginAtZero: true } } } });
      draw("temperature", { type: "line", data: { labels: d.weeks, datasets: [
              { label: "min", data: d.temperature.min, borderColor: "#1f77b4", backgroundColor: "#1f77b4", spanGaps: true },
              { label: "\u2300", data: d.temperature.mean, borderColor: "#7f7f7f", backgroundColor: "#7f7f7f", spanGaps: true },
              { label: "max", data: d.temperature.max, borderColor: "#d62728", backgroundColor: "#d62728", spanGaps: true }] },
            options: { scales: { y: { ticks: { callback: function (v) { return v + " \u00b0C"; } } } } } });
      box.setAttribute("data-drawn", "1");
    })
    .catch(function () { box.setAttribute("data-drawn", "error"); });
})();
)js";

}  // namespace tav::portal
