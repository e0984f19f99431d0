// The page, its style and its script, served from the program itself: no framework and
// nothing from the network.
#include "page.h"

namespace epd_view {
namespace {

// Holds the whole browser side of the viewer as text in the program, and fills in the one part
// that varies. page_html copies this template and puts the escaped folder name and the canvas turn
// in place of its {{...}} marks; the style, script and icon go out as they stand. The body's data
// attributes carry both values on to the script, which finds its elements by id, so an id changed
// here must change there too. The html delimiter on the raw string matters, because titles such as
// "smaller (-)" contain the two characters that would end a plain one.
const char kHtml[] = R"html(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>epd_view: {{FOLDER}}</title>
<link rel="icon" href="/favicon.svg" type="image/svg+xml">
<link rel="stylesheet" href="/view.css">
<script src="/view.js" defer></script>
</head>
<body data-folder="{{FOLDER}}" data-canvas="{{CANVAS}}">
<header>
  <h1>epd_view <span class="folder">{{FOLDER}}/</span></h1>
  <p id="status">connecting</p>
</header>
<nav id="controls">
  <button type="button" id="zoom-out" title="smaller (-)">&minus;</button>
  <span id="zoom">fit</span>
  <button type="button" id="zoom-in" title="larger (+)">+</button>
  <button type="button" id="zoom-fit" title="fit the window (0)">fit</button>
  <button type="button" id="zoom-one" title="one pixel of the picture a pixel of the screen (1)">1:1</button>
  <label>canvas
    <select id="turn">
      <option value="landscape">landscape (250 &times; 122)</option>
      <option value="portrait">portrait (122 &times; 250)</option>
      <option value="portrait-flipped">portrait, flipped</option>
      <option value="landscape-flipped">landscape, flipped</option>
    </select>
  </label>
  <button type="button" id="live" hidden>back to the newest</button>
</nav>
<main>
  <section id="stage">
    <div id="glass-box"><img id="glass" alt="the newest frame" data-frame=""></div>
    <div id="glass-facts" class="facts"></div>
  </section>
  <h2>the frames, newest first</h2>
  <ol id="strip"></ol>
</main>
</body>
</html>
)html";

// The script sets several of these classes by name: waiting and lost on the status, shown and
// turned-tall on strip items, empty on the glass box. Pictures marked turned are positioned
// absolutely, so they never stretch their box; the script must size it. Their transform-origin of
// 0 0 is what its shifts are worked out from: a 250 by 122 picture at scale 1 turned by 90 degrees
// swings out to the left of its corner, and moving it 122 pixels right brings it back into a 122
// by 250 box. Thumbnail boxes have fixed sizes, so the strip doesn't jump as pictures load.
const char kCss[] = R"css(
:root { color-scheme: light; font-family: system-ui, sans-serif; }
body { margin: 0; background: #e8e6e1; color: #222; }
header { display: flex; align-items: baseline; gap: 1.5em; padding: 0.6em 1em; background: #333; color: #eee; }
header h1 { font-size: 1.1em; margin: 0; font-weight: 600; }
header .folder { font-family: monospace; font-weight: normal; color: #ccc; }
#status { margin: 0; font-size: 0.9em; }
#status.waiting, #status.lost { color: #f3b35a; }
nav { display: flex; align-items: center; gap: 0.4em; padding: 0.5em 1em; flex-wrap: wrap; }
nav button { min-width: 2.2em; }
nav #zoom { min-width: 3.5em; text-align: center; font-variant-numeric: tabular-nums; }
nav label { margin-left: 1em; }
main { padding: 0 1em 2em; }
#stage { display: flex; gap: 1.5em; align-items: flex-start; flex-wrap: wrap; }
#glass-box { position: relative; background: #fff; box-shadow: 0 0 0 1px #999, 0 2px 8px rgba(0,0,0,0.25); overflow: hidden; }
#glass-box.empty { width: 500px; height: 244px; }
.turned { position: absolute; left: 0; top: 0; transform-origin: 0 0; image-rendering: pixelated; }
.facts { font-size: 0.95em; line-height: 1.4; max-width: 28em; }
.facts .kind { font-weight: 600; }
.facts .findings { margin: 0.3em 0 0; padding-left: 1.2em; color: #a00; }
.facts .clean { color: #2a6a2a; }
h2 { font-size: 1em; font-weight: 600; margin: 1.5em 0 0.5em; }
#strip { list-style: none; padding: 0; margin: 0; display: flex; flex-wrap: wrap; gap: 0.8em; }
#strip li { background: #f7f6f3; padding: 0.4em; box-shadow: 0 0 0 1px #bbb; cursor: pointer; width: 250px; }
#strip li.turned-tall { width: 122px; }
#strip li.shown { box-shadow: 0 0 0 2px #2266cc; }
#strip .thumb { position: relative; background: #fff; overflow: hidden; width: 250px; height: 122px; }
#strip li.turned-tall .thumb { width: 122px; height: 250px; }
#strip .thumb img { width: 250px; height: 122px; }
#strip .facts { font-size: 0.8em; margin-top: 0.3em; }
#strip .name { font-family: monospace; color: #555; }
)css";

// A state event replaces the whole list; a frame event replaces the record of the same name or
// adds one, dropping the oldest beyond capacity; a gone event removes one. The array runs oldest
// first, the strip the other way. While pinned is null the glass follows the newest frame, and a
// pin is dropped once its frame has left the list. The version in a picture's address makes the
// browser fetch a rewritten file again. Zoom 0 means fit: with a stage 1200 wide and a window 900
// high, a 250 by 122 picture gets the smallest of 820/250, 540/122 and 4, so 3.28.
const char kJs[] = R"js('use strict';
// Follows the folder through server-sent events: the newest frame on the glass, the earlier
// ones in the strip below, each with its refresh, start, duration and findings.
(function () {
  const body = document.body;
  const glass = document.getElementById('glass');
  const glassBox = document.getElementById('glass-box');
  const glassFacts = document.getElementById('glass-facts');
  const strip = document.getElementById('strip');
  const status = document.getElementById('status');
  const live = document.getElementById('live');
  const turnSelect = document.getElementById('turn');
  const zoomText = document.getElementById('zoom');
  const folder = body.dataset.folder;

  // The canvas turns of the core and how far the landscape picture turns to show each upright.
  const TURNS = { 'landscape': 0, 'portrait': 90, 'portrait-flipped': 270, 'landscape-flipped': 180 };
  const params = new URLSearchParams(location.search);
  let canvas = TURNS[params.get('canvas')] !== undefined ? params.get('canvas') : body.dataset.canvas;
  if (TURNS[canvas] === undefined) canvas = 'landscape';
  turnSelect.value = canvas;
  let zoom = 0;  // 0: fit the window; else screen pixels a picture pixel
  let capacity = 300;
  let frames = [];      // oldest first, as the server keeps them
  let pinned = null;    // a frame chosen in the strip, shown instead of the newest

  function source(frame) {
    return '/frames/' + encodeURIComponent(frame.frame) + '?v=' + encodeURIComponent(frame.version || '');
  }

  function factsOf(frame) {
    if (!frame.facts) return null;
    try { return JSON.parse(frame.facts); } catch (e) { return null; }
  }

  function seconds(ms) {
    if (ms < 1000) return ms + ' ms';
    return (ms / 1000).toFixed(ms < 10000 ? 2 : 1) + ' s';
  }

  function element(tag, className, text) {
    const e = document.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined) e.textContent = text;
    return e;
  }

  // The 24-hour time the clock shows, with seconds, whatever the browser's language.
  function clockTime(when) {
    const two = (n) => String(n).padStart(2, '0');
    return two(when.getHours()) + ':' + two(when.getMinutes()) + ':' + two(when.getSeconds());
  }

  // What the panel did for a frame: its refresh, when it began and how long the panel was
  // busy (on the emulator's clock), and what the checker found.
  function describe(frame, box) {
    box.replaceChildren();
    const f = factsOf(frame);
    box.appendChild(element('div', 'name', frame.frame));
    if (!f) {
      box.appendChild(element('div', 'kind', 'no line beside this frame'));
      return;
    }
    box.appendChild(element('div', 'kind', f.refresh + ' (' + f.option + ')'));
    const when = new Date(f.wall);
    const clock = isNaN(when) ? '' : ' (' + clockTime(when) + ')';
    box.appendChild(element('div', 'when', 'began at ' + seconds(f.start_ms) + clock));
    box.appendChild(element('div', 'took', 'the panel took ' + seconds(f.duration_ms)));
    const findings = (f.findings || []).slice();
    if (f.more_findings > 0) findings.push('and ' + f.more_findings + ' more');
    if (findings.length === 0) {
      box.appendChild(element('div', 'clean', 'no findings'));
    } else {
      const list = element('ul', 'findings');
      for (const text of findings) list.appendChild(element('li', '', text));
      box.appendChild(list);
    }
  }

  // Lays an image out turned by `degrees` at `scale` screen pixels a picture pixel, in a box
  // of the turned size.
  function place(img, box, scale, degrees) {
    const w = img.naturalWidth * scale, h = img.naturalHeight * scale;
    if (!img.naturalWidth) return;
    const tall = degrees === 90 || degrees === 270;
    box.style.width = (tall ? h : w) + 'px';
    box.style.height = (tall ? w : h) + 'px';
    img.style.width = w + 'px';
    img.style.height = h + 'px';
    const moves = { 0: '', 90: 'translate(' + h + 'px,0) rotate(90deg)',
                    180: 'translate(' + w + 'px,' + h + 'px) rotate(180deg)',
                    270: 'translate(0,' + w + 'px) rotate(270deg)' };
    img.style.transform = moves[degrees];
  }

  function layoutGlass() {
    const degrees = TURNS[canvas];
    if (!glass.naturalWidth) return;
    let scale = zoom;
    if (scale === 0) {
      const tall = degrees === 90 || degrees === 270;
      const across = tall ? glass.naturalHeight : glass.naturalWidth;
      const down = tall ? glass.naturalWidth : glass.naturalHeight;
      // Beside the facts where the window is wide enough, else across it.
      const width = document.getElementById('stage').clientWidth;
      const room = Math.max(200, width > 1000 ? width - 380 : width - 40);
      scale = Math.min(room / across, Math.max(200, window.innerHeight * 0.6) / down, 4);
    }
    place(glass, glassBox, scale, degrees);
    zoomText.textContent = zoom === 0 ? 'fit' : Math.round(zoom * 100) + '%';
  }

  function layoutThumb(li) {
    const img = li.querySelector('img');
    const degrees = TURNS[canvas];
    const tall = degrees === 90 || degrees === 270;
    li.classList.toggle('turned-tall', tall);
    // The picture's long side 250 screen pixels, as the panel's, whatever its scale.
    if (img.naturalWidth) place(img, li.querySelector('.thumb'), 250 / img.naturalWidth, degrees);
  }

  function shownFrame() {
    if (pinned && frames.some(f => f.frame === pinned)) return frames.find(f => f.frame === pinned);
    pinned = null;
    return frames.length ? frames[frames.length - 1] : null;
  }

  function showGlass() {
    const frame = shownFrame();
    live.hidden = pinned === null;
    for (const li of strip.children) li.classList.toggle('shown', frame !== null && li.dataset.frame === frame.frame);
    if (!frame) {
      glass.removeAttribute('src');
      glass.dataset.frame = '';
      glassBox.classList.add('empty');
      glassFacts.replaceChildren();
      return;
    }
    glassBox.classList.remove('empty');
    glass.className = 'turned';
    const src = source(frame);
    if (glass.getAttribute('src') !== src) glass.src = src;
    glass.dataset.frame = frame.frame;
    describe(frame, glassFacts);
    layoutGlass();
  }

  function stripItem(frame) {
    const li = element('li');
    li.dataset.frame = frame.frame;
    const thumb = element('div', 'thumb');
    const img = element('img', 'turned');
    // Lazily, since a strip holds hundreds; the box has its size before the picture comes.
    img.loading = 'lazy';
    li.classList.toggle('turned-tall', TURNS[canvas] === 90 || TURNS[canvas] === 270);
    img.alt = frame.frame;
    img.addEventListener('load', () => layoutThumb(li));
    img.src = source(frame);
    thumb.appendChild(img);
    li.appendChild(thumb);
    const facts = element('div', 'facts');
    describe(frame, facts);
    li.appendChild(facts);
    li.addEventListener('click', () => {
      pinned = frame.frame === frames[frames.length - 1].frame ? null : frame.frame;
      showGlass();
    });
    return li;
  }

  function setStatus() {
    if (!state.exists) {
      status.className = 'waiting';
      status.textContent = 'waiting for ' + folder + '/ to appear (a program on the emulator makes it)';
    } else if (frames.length === 0) {
      status.className = 'waiting';
      status.textContent = 'following ' + folder + '/: no frames yet';
    } else {
      status.className = '';
      status.textContent = 'following ' + folder + '/: ' + frames.length + ' frame' + (frames.length === 1 ? '' : 's') +
        ' shown, the newest ' + frames[frames.length - 1].frame;
    }
  }

  const state = { exists: false };

  function onState(data) {
    state.exists = data.folder_exists;
    capacity = data.capacity;
    frames = data.frames;
    strip.replaceChildren();
    for (let i = frames.length - 1; i >= 0; i--) strip.appendChild(stripItem(frames[i]));
    showGlass();
    setStatus();
  }

  function onFrame(frame) {
    state.exists = true;
    const at = frames.findIndex(f => f.frame === frame.frame);
    if (at >= 0) {
      frames[at] = frame;  // its line came after it
      const old = strip.querySelector('li[data-frame="' + CSS.escape(frame.frame) + '"]');
      if (old) old.replaceWith(stripItem(frame));
    } else {
      frames.push(frame);
      strip.insertBefore(stripItem(frame), strip.firstChild);
      while (frames.length > capacity) {
        const gone = frames.shift();
        const li = strip.querySelector('li[data-frame="' + CSS.escape(gone.frame) + '"]');
        if (li) li.remove();
      }
    }
    showGlass();
    setStatus();
  }

  function onGone(data) {
    frames = frames.filter(f => f.frame !== data.frame);
    const li = strip.querySelector('li[data-frame="' + CSS.escape(data.frame) + '"]');
    if (li) li.remove();
    showGlass();
    setStatus();
  }

  function connect() {
    const events = new EventSource('/events');
    events.addEventListener('state', e => onState(JSON.parse(e.data)));
    events.addEventListener('frame', e => onFrame(JSON.parse(e.data)));
    events.addEventListener('gone', e => onGone(JSON.parse(e.data)));
    events.addEventListener('error', () => {
      status.className = 'lost';
      status.textContent = 'lost epd_view; trying again';
    });
  }

  glass.addEventListener('load', layoutGlass);
  window.addEventListener('resize', layoutGlass);
  function setZoom(z) { zoom = z; layoutGlass(); }
  function current() { return zoom || (glass.naturalWidth ? parseFloat(glass.style.width) / glass.naturalWidth : 1); }
  document.getElementById('zoom-in').addEventListener('click', () => setZoom(Math.min(16, current() * 1.25)));
  document.getElementById('zoom-out').addEventListener('click', () => setZoom(Math.max(0.25, current() / 1.25)));
  document.getElementById('zoom-fit').addEventListener('click', () => setZoom(0));
  document.getElementById('zoom-one').addEventListener('click', () => setZoom(1));
  document.addEventListener('keydown', e => {
    if (e.target.tagName === 'SELECT') return;
    if (e.key === '+' || e.key === '=') document.getElementById('zoom-in').click();
    if (e.key === '-') document.getElementById('zoom-out').click();
    if (e.key === '0') setZoom(0);
    if (e.key === '1') setZoom(1);
  });
  turnSelect.addEventListener('change', () => {
    canvas = turnSelect.value;
    layoutGlass();
    for (const li of strip.children) layoutThumb(li);
  });
  live.addEventListener('click', () => { pinned = null; showGlass(); });
  connect();
})();
)js";

}  // namespace

// Returns a pointer to a constant array that lives as long as the program, so the caller must not
// free it and may keep it. The style holds no {{...}} marks, which is why it needs no copy or
// filling in, unlike the HTML.
const char *page_css() { return kCss; }
// Also a pointer to constant text. The folder and canvas reach the script through the body's data
// attributes, so the same script serves any folder. Its call to connect() has to stay last: the
// event handlers use the state constant, which can't be read before its declaration has run.
const char *page_js() { return kJs; }

// Builds a new page on each call, leaving the template untouched, so different folders or turns
// can be asked for in turn. Both arguments are escaped here and must arrive as plain text; a
// caller that escaped them first would make the page show the entities themselves. The canvas
// isn't checked against the four known turns: the script falls back to landscape for a name it
// doesn't know, and a canvas parameter in the page's own address, if it names a known turn, comes
// before this value.
std::string page_html(const std::string &folder, const std::string &canvas)
{
    // Goes through the text once, character by character, so the ampersand of an entity just
    // written is not escaped again: a&b<c becomes a&amp;b&lt;c. Replacing one character after
    // another over the whole string would need the ampersand done first. The browser turns the
    // entities back when it parses the page, so the script reads the folder's real name from the
    // data attribute.
    auto escaped = [](const std::string &text) {
        std::string out;
        for (char c : text) {
            switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            // The folder's name lands inside data-folder="..." as well as in the title and
            // heading; a bare double quote in it would end the attribute early and leave the rest
            // to be read as further attributes.
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            // Bytes of multi-byte UTF-8 characters come through here unchanged, since none of them
            // equals one of the five ASCII characters above. The page declares utf-8 to match.
            default: out += c;
            }
        }
        return out;
    };
    // A copy, because the replacements below change its length and the template has to keep its
    // marks for the next call.
    std::string html = kHtml;
    // Each pair is a mark and its escaped value. A mark must be spelled here exactly as in the
    // template; one that isn't found is no error, and the template's own would then stay visible
    // in the page. Another value for the page needs a pair here and its mark there.
    for (const auto &[key, value] : {std::pair<std::string, std::string>{"{{FOLDER}}", escaped(folder)},
                                     std::pair<std::string, std::string>{"{{CANVAS}}", escaped(canvas)}}) {
        // Replaces every occurrence, since {{FOLDER}} stands in the title, the body's attribute
        // and the heading. The next search starts after the value just put in, not at its
        // beginning: a folder itself named {{FOLDER}} would otherwise be found again at the same
        // place and the loop would never end. It also means that an empty value still moves on, as
        // the mark is gone by then.
        for (size_t at = html.find(key); at != std::string::npos; at = html.find(key, at + value.size())) {
            // Removes the length of the mark, not of the value; the two differ, so the text after
            // it shifts and the search above must count from the new value's size.
            html.replace(at, key.size(), value);
        }
    }
    return html;
}

// The tab's icon: the panel's glass, black and red on white.
const char *page_icon()
{
    // The adjacent literals join into one string. The outline is drawn half inside and half
    // outside its rectangle, so x 1, width 30 and a stroke of 2 fill the 32 units of the view box
    // exactly, from 0 to 32; a wider stroke would be cut off at the sides. The xmlns attribute is
    // needed for a browser to draw an SVG that is loaded as a file of its own.
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 32 32\">"
           "<rect x=\"1\" y=\"7\" width=\"30\" height=\"18\" rx=\"2\" fill=\"#fff\" stroke=\"#000\" stroke-width=\"2\"/>"
           "<rect x=\"5\" y=\"11\" width=\"12\" height=\"4\" fill=\"#000\"/>"
           "<rect x=\"5\" y=\"18\" width=\"20\" height=\"3\" fill=\"#c80000\"/></svg>\n";
}

}  // namespace epd_view
