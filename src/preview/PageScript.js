(function () {
  // The manuscript's own HTML lives in this document: an element named "getElementById" or
  // "documentElement" shadows the document's property of that name. So the document's methods
  // and getters are taken from its prototype now, while the page is still the template, and
  // called on the document from here on.
  // Element methods likewise: a form's controls shadow the form's own.
  var doc = document;
  var byId = Document.prototype.getElementById;
  var makeElement = Document.prototype.createElement;
  var rootOf = Object.getOwnPropertyDescriptor(Document.prototype, 'documentElement').get;
  var selectAll = Element.prototype.querySelectorAll;
  var selectOne = Element.prototype.querySelector;
  var selectAllIn = DocumentFragment.prototype.querySelectorAll;
  var attribute = Element.prototype.getAttribute;
  var setAttribute = Element.prototype.setAttribute;
  var boxOf = Element.prototype.getBoundingClientRect;
  var closest = Element.prototype.closest;
  var content = null;

  function contentElement() {
    if (content === null) { content = byId.call(doc, 'content'); }
    return content;
  }

  var anchors = null;
  var suppressUntil = 0;
  var ticking = false;
  // The content's top-level blocks, each a list of its nodes, while the page knows them (after
  // __update; a whole fragment from __render has none).
  var blocks = null;
  var runLength = 64;
  // Whether the page is a book's, which lays out its chapters in its own way (see
  // estimateChapters) and keeps all its runs.
  var book = false;

  // In the book's page, the line positions are the open chapter's: its section is where the
  // editor's lines are.
  function openChapter() {
    return book || blocks === null ? selectOne.call(contentElement(), 'section[data-open]') : null;
  }

  // The span of the page the editor's lines map to: the open chapter's section, or all of it.
  var span = null;

  function collect() {
    anchors = [];
    var chapter = openChapter();
    span = { top: 0, bottom: maxScroll() };
    if (chapter !== null) {
      var box = boxOf.call(chapter);
      span.top = box.top + window.scrollY;
      span.bottom = Math.min(maxScroll(), Math.max(span.top, box.bottom + window.scrollY - window.innerHeight));
    }
    if (chapter === null && blocks !== null) {
      collectRuns();
    } else {
      addAnchors(selectAll.call(chapter || contentElement(), '[data-line]'));
    }
    anchors.sort(function (a, b) { return a.l - b.l; });
    var lastY = -1;
    for (var j = 0; j < anchors.length; j++) {
      if (anchors[j].y < lastY) { anchors[j].y = lastY; }
      lastY = anchors[j].y;
    }
  }

  function addAnchors(nodes) {
    for (var i = 0; i < nodes.length; i++) {
      anchors.push({
        l: parseFloat(attribute.call(nodes[i], 'data-line')),
        y: boxOf.call(nodes[i]).top + window.scrollY
      });
    }
  }

  // A run laid out gives the positions of its numbered elements; one that only holds its place
  // gives its first line at its top (the last run its last line at its bottom too), and the lines
  // between are placed in proportion, until the run is laid out.
  function collectRuns() {
    var runs = Array.prototype.slice.call(contentElement().children);
    var tops = runTops(runs);
    for (var i = 0; i < runs.length; i++) {
      var run = runs[i];
      if (!isFar(run)) {
        addAnchors(selectAll.call(run, '[data-line]'));
        continue;
      }
      var first = selectOne.call(run, '[data-line]');
      if (first !== null) {
        anchors.push({ l: parseFloat(attribute.call(first, 'data-line')), y: tops[i] });
      }
      if (i === runs.length - 1) {
        var numbered = selectAll.call(run, '[data-line]');
        if (numbered.length > 1) {
          var last = numbered[numbered.length - 1];
          anchors.push({ l: parseFloat(attribute.call(last, 'data-line')), y: tops[i + 1] - 1 });
        }
      }
    }
  }

  function maxScroll() {
    return rootOf.call(doc).scrollHeight - window.innerHeight;
  }

  function yForLine(L) {
    if (anchors === null) { collect(); }
    if (L >= 1e8) { return span.bottom; }
    if (L <= 1 || anchors.length === 0) { return span.top; }
    var a = null, b = null;
    for (var i = 0; i < anchors.length; i++) {
      if (anchors[i].l <= L) { a = anchors[i]; } else { b = anchors[i]; break; }
    }
    if (a === null) { return span.top; }
    if (b === null) { return a.y; }
    return a.y + (b.y - a.y) * (L - a.l) / (b.l - a.l);
  }

  function lineForY(Y) {
    if (anchors === null) { collect(); }
    if (Y <= span.top + 1 || anchors.length === 0) { return 0; }
    if (Y >= span.bottom - 1) { return 1e9; }
    var a = null, b = null;
    for (var i = 0; i < anchors.length; i++) {
      if (anchors[i].y <= Y) { a = anchors[i]; } else { b = anchors[i]; break; }
    }
    if (a === null) { return 0; }
    if (b === null || b.y === a.y) { return a.l; }
    return a.l + (b.l - a.l) * (Y - a.y) / (b.y - a.y);
  }

  function post(line) {
    var handlers = window.webkit && window.webkit.messageHandlers;
    if (handlers && handlers.scroll) { handlers.scroll.postMessage(line); }
  }

  // Laying out again (fonts arriving, a section growing) moves positions as well.
  var resizes = null;
  // The chapter a book's page opened at: it stays at the top as the page is laid out, until the
  // reader scrolls or the editor moves on.
  var pinned = null;

  function showChapter(chapter) {
    suppressUntil = Date.now() + 250;
    window.scrollTo(0, boxOf.call(chapter).top + window.scrollY);
  }

  // Positions move when the content changes, and again when its pictures arrive.
  function contentChanged(images) {
    anchors = null;
    if (resizes === null && window.ResizeObserver) {
      resizes = new ResizeObserver(function () {
        anchors = null;
        if (pinned !== null) { showChapter(pinned); }
        queueRefresh();
      });
      resizes.observe(contentElement());
    }
    for (var i = 0; i < images.length; i++) {
      images[i].addEventListener('load', function () { anchors = null; });
    }
  }

  window.__render = function (html) {
    pinned = null;
    contentElement().innerHTML = html;
    blocks = null;
    holdPlaces([]);
    contentChanged(selectAll.call(contentElement(), 'img'));
  };

  function moveLines(nodes, shift) {
    for (var i = 0; i < nodes.length; i++) {
      if (nodes[i].nodeType !== 1) { continue; }
      var numbered = Array.prototype.slice.call(selectAll.call(nodes[i], '[data-line]'));
      if (attribute.call(nodes[i], 'data-line') !== null) { numbered.push(nodes[i]); }
      for (var j = 0; j < numbered.length; j++) {
        setAttribute.call(numbered[j], 'data-line', String(+attribute.call(numbered[j], 'data-line') + shift));
      }
    }
  }

  // Replaces only the blocks that changed. `json` is a list in page order: the HTML of a new
  // block, or [first, count, shift] for `count` blocks shown now from `first` on, kept with their
  // line numbers moved by `shift`. The kept blocks stay in place, and with them the scroll
  // position.
  window.__update = function (json) {
    var ops = JSON.parse(json);
    var root = contentElement();
    var old = blocks;
    if (old === null) {
      root.textContent = '';
      old = [];
      // A book's page is one block a chapter, each a section of its own.
      book = ops.length > 0 && typeof ops[0] === 'string' && /^<section[^>]* class="[^"]*chapter/.test(ops[0]);
    }
    // The new blocks are parsed in one go, each behind a marker comment that tells where it
    // starts (no block holds a comment: the manuscript's own HTML never comes this way).
    var sources = [];
    var kept = [];
    for (var i = 0; i < ops.length; i++) {
      if (typeof ops[i] === 'string') {
        sources.push(ops[i]);
      } else {
        for (var k = ops[i][0]; k < ops[i][0] + ops[i][1]; k++) { kept[k] = true; }
      }
    }
    var parsed = [];
    var images = [];
    if (sources.length > 0) {
      var holder = makeElement.call(doc, 'template');
      holder.innerHTML = '<!--block-->' + sources.join('<!--block-->');
      images = selectAllIn.call(holder.content, 'img');
      var node = holder.content.firstChild;
      while (node !== null) {
        var next = node.nextSibling;
        if (node.nodeType === 8) {
          parsed.push([]);
          holder.content.removeChild(node);
        } else {
          parsed[parsed.length - 1].push(node);
        }
        node = next;
      }
    }
    for (var b = 0; b < old.length; b++) {
      if (kept[b]) { continue; }
      for (var n = 0; n < old[b].length; n++) {
        old[b][n].parentNode.__dirty = true;
        old[b][n].parentNode.removeChild(old[b][n]);
      }
    }
    // The blocks live in runs of a few dozen: a change inside one run lays out that run and moves
    // the others, where one long list of blocks would be walked whole after every change.
    for (var r = root.firstChild; r !== null;) {
      var following = r.nextSibling;
      if (r.firstChild === null) { root.removeChild(r); }
      r = following;
    }
    function newRun(before) {
      var made = makeElement.call(doc, 'div');
      made.className = book ? 'run' : 'run far';
      made.__dirty = true;
      root.insertBefore(made, before);
      return made;
    }
    // Where the next block goes: before `cursor` in `run`, or at the run's end when it is null.
    var run = root.firstChild === null ? newRun(null) : root.firstChild;
    var cursor = run.firstChild;
    var shown = [];
    var fresh = 0;
    function atCursor(first) {
      if (first === cursor) { return true; }
      if (cursor !== null || run.nextSibling === null || run.nextSibling.firstChild !== first) { return false; }
      run = run.nextSibling;
      return true;
    }
    function place(nodes, isNew) {
      if (nodes.length > 0 && atCursor(nodes[0])) {
        cursor = nodes[nodes.length - 1].nextSibling;
        shown.push(nodes);
        return;
      }
      if (isNew && run.childNodes.length >= 2 * runLength) {
        // A run that has grown long is split here: what follows goes to a run of its own, and
        // the new blocks to another between the two.
        var rest = run.nextSibling;
        if (cursor !== null) {
          rest = newRun(rest);
          run.__dirty = true;
          while (cursor !== null) {
            var moving = cursor;
            cursor = cursor.nextSibling;
            rest.appendChild(moving);
          }
        }
        run = newRun(rest);
      }
      for (var m = 0; m < nodes.length; m++) { run.insertBefore(nodes[m], cursor); }
      run.__dirty = true;
      shown.push(nodes);
    }
    for (var o = 0; o < ops.length; o++) {
      if (typeof ops[o] === 'string') {
        if (blocks === null && fresh > 0 && fresh % runLength === 0) {
          run = newRun(null);
          cursor = null;
        }
        place(parsed[fresh++], true);
        continue;
      }
      var first = ops[o][0];
      var end = first + ops[o][1];
      if (ops[o][2] !== 0) {
        for (var s = first; s < end; s++) { moveLines(old[s], ops[o][2]); }
      }
      // Kept blocks stay next to each other: when the first is where it belongs, so are the
      // rest, and the cursor moves past them at once.
      var head = first;
      while (head < end && old[head].length === 0) { head++; }
      var tail = end - 1;
      while (tail >= head && old[tail].length === 0) { tail--; }
      if (head < end && atCursor(old[head][0])) {
        var last = old[tail][old[tail].length - 1];
        run = last.parentNode;
        cursor = last.nextSibling;
        for (var k2 = first; k2 < end; k2++) { shown.push(old[k2]); }
        continue;
      }
      for (var t = first; t < end; t++) { place(old[t], false); }
    }
    blocks = shown;
    // A book's page is one block a chapter, the open one marked.
    var opening = shown.length > 0 && shown[0].length > 0 ? shown[0][0] : null;
    book = opening !== null && opening.nodeType === 1 && opening.classList.contains('chapter');
    book = book && openChapter() !== null;
    contentChanged(images);
    estimateChapters();
    refresh();
    // A book's page shown afresh opens at the chapter being written.
    if (old.length === 0) {
      pinned = openChapter();
      if (pinned !== null) { showChapter(pinned); }
    }
  };

  // A book's chapters other than the open one are laid out only near the screen (the style
  // sheet's content-visibility); until then each holds the place of a height estimated from its
  // length, at the open chapter's height per character, so that the page moves little when one
  // is laid out and the open chapter sits about where it will stay.
  function estimateChapters() {
    var open = openChapter();
    if (open === null) { return; }
    var length = open.textContent.length;
    var perCharacter = length > 0 ? boxOf.call(open).height / length : 0;
    if (!(perCharacter > 0)) { return; }
    var chapters = selectAll.call(contentElement(), 'section.chapter');
    for (var i = 0; i < chapters.length; i++) {
      var chapter = chapters[i];
      if (chapter === open || chapter.__estimated) { continue; }
      chapter.__estimated = true;
      var height = Math.round(chapter.textContent.length * perCharacter);
      chapter.style.setProperty('contain-intrinsic-size', 'auto ' + Math.max(height, 100) + 'px');
    }
  }

  // A chapter's page lays out only its runs near the screen, one stretch of them: the runs before
  // and after it keep their nodes but take no part in the page (the style sheet's ".far"), and
  // two spacers above and below the stretch hold their place at their heights, measured when they
  // were last laid out or else estimated from their length at the height per character of the
  // runs laid out. A page laid out whole costs the web process hundreds of MB and seconds of work
  // for a long text, and styling the blocks of runs not shown would cost most of that time again.
  // Runs within `nearScreens` screens of the visible part are laid out; those laid out stay so
  // until they are `farScreens` away.
  var nearScreens = 1.5;
  var farScreens = 4;
  var heightPerCharacter = 0;
  // Where the page scrolled itself to keep what is on the screen in place.
  var ownScrollY = null;
  var refreshQueued = false;

  function queueRefresh() {
    if (refreshQueued) { return; }
    refreshQueued = true;
    window.requestAnimationFrame(function () {
      refreshQueued = false;
      refresh();
    });
  }

  function isFar(run) { return run.classList.contains('far'); }

  // The page positions of the runs' tops, and of the end of the last: those laid out where they
  // are, the others stacked at their heights above and below them.
  function runTops(runs) {
    var tops = [];
    var first = -1;
    var last = -1;
    for (var i = 0; i < runs.length; i++) {
      if (!isFar(runs[i])) {
        if (first < 0) { first = i; }
        last = i;
      }
    }
    var y;
    if (first < 0) {
      y = boxOf.call(contentElement()).top + window.scrollY;
      for (i = 0; i < runs.length; i++) {
        tops.push(y);
        y += runs[i].__height;
      }
      tops.push(y);
      return tops;
    }
    y = boxOf.call(runs[first]).top + window.scrollY;
    for (i = first - 1; i >= 0; i--) {
      y -= runs[i].__height;
      tops[i] = y;
    }
    for (i = last; i >= first; i--) {
      // A run that takes no part between two laid out starts where the next one does.
      tops[i] = isFar(runs[i]) ? tops[i + 1] : boxOf.call(runs[i]).top + window.scrollY;
      if (i === last) { tops[last + 1] = boxOf.call(runs[last]).bottom + window.scrollY; }
    }
    y = tops[last + 1];
    for (i = last + 1; i < runs.length; i++) {
      tops[i] = y;
      y += runs[i].__height;
    }
    tops[runs.length] = y;
    return tops;
  }

  // The height per character of the runs laid out, until one is: a line of the page's type for
  // as many characters as the column holds.
  function measure(runs, tops) {
    var height = 0;
    var characters = 0;
    for (var i = 0; i < runs.length; i++) {
      if (isFar(runs[i])) { continue; }
      height += tops[i + 1] - tops[i];
      characters += runs[i].__characters;
    }
    if (characters > 0 && height > 0) {
      heightPerCharacter = height / characters;
    } else if (!(heightPerCharacter > 0)) {
      var size = parseFloat(window.getComputedStyle(contentElement()).fontSize) || 16;
      heightPerCharacter = 1.65 * size / Math.max(1, contentElement().clientWidth / (0.5 * size));
    }
  }

  // Whether a height changed.
  function estimate(runs) {
    var changed = false;
    for (var i = 0; i < runs.length; i++) {
      var run = runs[i];
      if (run.__measured) { continue; }
      var height = Math.max(1, Math.round(run.__characters * heightPerCharacter));
      if (run.__height !== height) {
        run.__height = height;
        changed = true;
      }
    }
    return changed;
  }

  function holdPlaces(runs) {
    var above = 0;
    var below = 0;
    var seen = false;
    for (var i = 0; i < runs.length; i++) {
      if (!isFar(runs[i])) {
        seen = true;
        below = 0;
      } else if (seen) {
        below += runs[i].__height;
      } else {
        above += runs[i].__height;
      }
    }
    var root = contentElement();
    root.style.setProperty('--above', (seen ? above : 0) + 'px');
    root.style.setProperty('--below', (seen ? below : above) + 'px');
  }

  // The run that holds page position y.
  function runAt(tops, y) {
    var at = 0;
    while (at + 2 < tops.length && tops[at + 1] <= y) { at++; }
    return at;
  }

  function refresh() {
    if (blocks === null) { return; }
    var runs = Array.prototype.slice.call(contentElement().children);
    var i;
    if (book) {
      for (i = 0; i < runs.length; i++) { runs[i].classList.remove('far'); }
      holdPlaces([]);
      return;
    }
    if (runs.length === 0) {
      holdPlaces([]);
      return;
    }
    for (i = 0; i < runs.length; i++) {
      if (runs[i].__dirty) {
        runs[i].__dirty = false;
        runs[i].__characters = runs[i].textContent.length;
        runs[i].__measured = false;
      }
    }
    if (!(heightPerCharacter > 0)) { measure([], []); }
    estimate(runs);
    var tops = runTops(runs);
    var top = window.scrollY;
    var screen = window.innerHeight;
    // What is at the top of the screen stays there: the run there, and how far into it.
    var at = runAt(tops, top);
    var atTop = tops[at];
    var atHeight = tops[at + 1] - tops[at];
    // The stretch to lay out: the runs near the screen, and those laid out next to them that are
    // not yet far away.
    var first = -1;
    var last = -1;
    for (i = 0; i < runs.length; i++) {
      if (tops[i + 1] > top - nearScreens * screen && tops[i] < top + screen + nearScreens * screen) {
        if (first < 0) { first = i; }
        last = i;
      }
    }
    if (first < 0) { first = last = at; }
    function keeps(k) {
      return !isFar(runs[k]) && tops[k + 1] > top - farScreens * screen && tops[k] < top + screen + farScreens * screen;
    }
    while (first > 0 && keeps(first - 1)) { first--; }
    while (last + 1 < runs.length && keeps(last + 1)) { last++; }
    var changed = false;
    for (i = 0; i < runs.length; i++) {
      var inside = i >= first && i <= last;
      if (inside === !isFar(runs[i])) { continue; }
      changed = true;
      if (inside) {
        runs[i].classList.remove('far');
      } else {
        runs[i].__height = Math.max(1, tops[i + 1] - tops[i]);
        runs[i].__measured = true;
        runs[i].classList.add('far');
      }
    }
    if (changed) {
      holdPlaces(runs);
      tops = runTops(runs);
    }
    measure(runs, tops);
    if (estimate(runs) || changed) {
      changed = true;
      holdPlaces(runs);
      tops = runTops(runs);
    }
    var into = top - atTop;
    if (atHeight > 0 && Math.abs(tops[at + 1] - tops[at] - atHeight) >= 1) {
      into *= (tops[at + 1] - tops[at]) / atHeight;
    }
    var wanted = Math.max(0, tops[at] + into);
    if (changed) { anchors = null; }
    if (Math.abs(wanted - top) >= 1) {
      ownScrollY = wanted;
      window.scrollTo(0, wanted);
    }
  }

  // Where the run that holds `element` starts, when it takes no part in the page; none otherwise.
  function farRunTop(element) {
    var run = closest.call(element, '#content > .run');
    if (run === null || !isFar(run)) { return null; }
    var runs = Array.prototype.slice.call(contentElement().children);
    return runTops(runs)[runs.indexOf(run)];
  }

  // Brings the element named `id` to the middle of the screen, in one step. Its chapter, or its
  // run of blocks, may not be laid out yet: it is laid out first, and the position is checked
  // again on the next frames, as what is laid out on the way changes the heights above it, until
  // it stays.
  window.__showAnchor = function (id) {
    var target = byId.call(doc, id);
    if (target === null) { return; }
    var chapter = closest.call(target, 'section.chapter');
    if (chapter !== null) { chapter.classList.add('shown'); }
    // A run that takes no part in the page is brought to the screen first, and so laid out.
    var runTop = farRunTop(target);
    if (runTop !== null) {
      window.scrollTo(0, runTop);
      refresh();
    }
    pinned = null;
    var frames = 0;
    var lastTop = null;
    function settle() {
      target.scrollIntoView({ block: 'center' });
      refresh();
      var top = boxOf.call(target).top;
      if (top !== lastTop && frames++ < 20) {
        lastTop = top;
        window.requestAnimationFrame(settle);
        return;
      }
      // On the screen now, the chapter stays laid out as long as it is near it.
      if (chapter !== null) { chapter.classList.remove('shown'); }
    }
    settle();
  };

  // Brings line position L to the top of the screen. Runs laid out on the way change the heights
  // above it: the position is checked again on the next frames, until it stays.
  var syncs = 0;
  window.__syncLine = function (L) {
    if (L > 1) { pinned = null; }
    var sync = ++syncs;
    var frames = 0;
    function settle() {
      if (sync !== syncs) { return; }
      suppressUntil = Date.now() + 250;
      var y = Math.min(Math.max(0, yForLine(L)), Math.max(0, maxScroll()));
      if (frames > 0 && Math.abs(y - window.scrollY) < 1) { return; }
      window.scrollTo(0, y);
      refresh();
      if (frames++ < 20) { window.requestAnimationFrame(settle); }
    }
    settle();
  };

  // The faces of the page's type are loaded with the page: one arriving after the text would have
  // the engine style and lay out every block again, as often as a face arrives.
  doc.addEventListener('DOMContentLoaded', function () {
    var fonts = doc.fonts;
    if (!fonts) { return; }
    var stack = window.getComputedStyle(doc.body).fontFamily;
    fonts.forEach(function (face) {
      if (stack.indexOf(face.family.replace(/["']/g, '')) >= 0) { face.load().catch(function () {}); }
    });
  });

  window.addEventListener('resize', function () {
    anchors = null;
    queueRefresh();
  });

  window.addEventListener('scroll', function () {
    queueRefresh();
    if (ownScrollY !== null && Math.abs(window.scrollY - ownScrollY) < 1) {
      ownScrollY = null;
      return;
    }
    ownScrollY = null;
    if (Date.now() < suppressUntil || ticking) { return; }
    pinned = null;
    ticking = true;
    window.requestAnimationFrame(function () {
      ticking = false;
      if (Date.now() < suppressUntil) { return; }
      post(lineForY(window.scrollY));
    });
  }, { passive: true });
})();
