/*
 * Holds the whole page as one text and fills in the two addresses its script asks. After that the
 * page works alone: the script fetches the state, redraws boxes and table from it, and loads the
 * glass only when the version differs from the one shown. WebView::page makes the text anew for
 * each request.
 */
#include "web_page.h"

#include "json_text.h"

namespace epd_dash {

namespace {

// GLASS_URL and STATE_URL are placeholders that web_page replaces. `shown` starts at -1, which no
// version equals, so the first state loads the picture; the version in the query then gives each
// new glass an address of its own. Names, values and errors are set through textContent, so markup
// in a source's answer shows as plain text. A failed fetch leaves the page as it was until the
// next try.
const char kPage[] = R"PAGE(<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>epd_dash</title>
<style>
body { font: 14px sans-serif; margin: 1em; }
#glass { position: relative; display: inline-block; border: 1px solid #888; }
#glass img { display: block; }
.box { position: absolute; outline: 1px dashed rgba(0, 90, 255, 0.8); }
.box span { position: absolute; top: -1.2em; left: 0; font-size: 10px; color: #0050e0; white-space: nowrap; }
table { border-collapse: collapse; margin-top: 1em; }
td, th { border: 1px solid #ccc; padding: 2px 6px; text-align: left; vertical-align: top; }
tr.failing td { background: #fde8e8; }
</style></head>
<body>
<h1>epd_dash</h1>
<div id="glass"><img id="picture" alt="the glass"></div>
<table id="sources"><thead><tr><th>source</th><th>kind</th><th>value</th><th>age</th><th>error</th></tr></thead><tbody></tbody></table>
<script>
const GLASS = GLASS_URL, STATE = STATE_URL;
let shown = -1;
function age(s) {
  if (s === null) return "never";
  if (s < 60) return s + " s";
  if (s < 3600) return Math.floor(s / 60) + " min";
  return Math.floor(s / 3600) + " h";
}
function cell(row, text) { const td = document.createElement("td"); td.textContent = text; row.appendChild(td); }
async function refresh() {
  try {
    const state = await (await fetch(STATE, {cache: "no-store"})).json();
    if (state.version !== shown) {
      document.getElementById("picture").src = GLASS + "?v=" + state.version;
      shown = state.version;
    }
    const glass = document.getElementById("glass");
    glass.querySelectorAll(".box").forEach(b => b.remove());
    for (const w of state.widgets) {
      const b = document.createElement("div");
      b.className = "box";
      b.style.left = w.x * state.scale + "px"; b.style.top = w.y * state.scale + "px";
      b.style.width = w.width * state.scale + "px"; b.style.height = w.height * state.scale + "px";
      const label = document.createElement("span");
      label.textContent = w.name || w.type;
      b.appendChild(label);
      glass.appendChild(b);
    }
    const body = document.querySelector("#sources tbody");
    body.replaceChildren();
    for (const s of state.sources) {
      const row = document.createElement("tr");
      row.className = s.failing ? "failing" : "ok";
      row.dataset.source = s.name;
      cell(row, s.name); cell(row, s.kind); cell(row, s.value); cell(row, age(s.age)); cell(row, s.error);
      body.appendChild(row);
    }
  } catch (e) { /* the program may be reloading; the next try will tell */ }
}
refresh();
setInterval(refresh, 2000);
</script>
</body></html>
)PAGE";

// Replaces the first match only, so each placeholder's first place in the page must be the one
// meant. Without a match the text comes back unchanged.
std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    const size_t at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

}  // namespace

std::string web_page(const std::string &glass_url, const std::string &state_url)
{
    // json_string adds the quotes, which makes each address a string literal in the script.
    return replaced(replaced(kPage, "GLASS_URL", epd_image::json_string(glass_url)), "STATE_URL",
                    epd_image::json_string(state_url));
}

}  // namespace epd_dash
