(function () {
  // The manuscript's own HTML lives in this document: an element named "getElementById" or
  // "documentElement" shadows the document's property of that name. So the document's methods
  // and getters are taken from its prototype now, while the page is still the template, and
  // called on the document from here on.
  var doc = document;
  var byId = Document.prototype.getElementById;
  var rootOf = Object.getOwnPropertyDescriptor(Document.prototype, 'documentElement').get;
  var selectAll = Element.prototype.querySelectorAll;
  var content = null;

  function contentElement() {
    if (content === null) { content = byId.call(doc, 'content'); }
    return content;
  }

  var anchors = null;
  var suppressUntil = 0;
  var ticking = false;

  function collect() {
    anchors = [];
    var nodes = selectAll.call(contentElement(), '[data-line]');
    for (var i = 0; i < nodes.length; i++) {
      anchors.push({
        l: parseFloat(nodes[i].getAttribute('data-line')),
        y: nodes[i].getBoundingClientRect().top + window.scrollY
      });
    }
    anchors.sort(function (a, b) { return a.l - b.l; });
    var lastY = -1;
    for (var j = 0; j < anchors.length; j++) {
      if (anchors[j].y < lastY) { anchors[j].y = lastY; }
      lastY = anchors[j].y;
    }
  }

  function maxScroll() {
    return rootOf.call(doc).scrollHeight - window.innerHeight;
  }

  function yForLine(L) {
    if (anchors === null) { collect(); }
    if (L >= 1e8) { return maxScroll(); }
    if (L <= 1 || anchors.length === 0) { return 0; }
    var a = null, b = null;
    for (var i = 0; i < anchors.length; i++) {
      if (anchors[i].l <= L) { a = anchors[i]; } else { b = anchors[i]; break; }
    }
    if (a === null) { return 0; }
    if (b === null) { return a.y; }
    return a.y + (b.y - a.y) * (L - a.l) / (b.l - a.l);
  }

  function lineForY(Y) {
    if (anchors === null) { collect(); }
    if (Y <= 1 || anchors.length === 0) { return 0; }
    if (Y >= maxScroll() - 1) { return 1e9; }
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

  window.__render = function (html) {
    contentElement().innerHTML = html;
    anchors = null;
    var images = selectAll.call(contentElement(), 'img');
    for (var i = 0; i < images.length; i++) {
      images[i].addEventListener('load', function () { anchors = null; });
    }
  };

  window.__syncLine = function (L) {
    suppressUntil = Date.now() + 250;
    window.scrollTo(0, Math.max(0, yForLine(L)));
  };

  window.addEventListener('resize', function () { anchors = null; });

  window.addEventListener('scroll', function () {
    if (Date.now() < suppressUntil || ticking) { return; }
    ticking = true;
    window.requestAnimationFrame(function () {
      ticking = false;
      if (Date.now() < suppressUntil) { return; }
      post(lineForY(window.scrollY));
    });
  }, { passive: true });
})();
