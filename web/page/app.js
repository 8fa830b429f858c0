'use strict';
// The live console: the picture as the program composes it, played with the mouse or a finger.
(function () {
  const canvas = document.getElementById('console');
  const context = canvas.getContext('2d');
  const status = document.getElementById('status');
  const state = { socket: null, width: 0, height: 0, panels: [], pieces: 0, connections: 0,
    drawing: Promise.resolve() };
  window.kelvor = state;

  // The token has done its work once the page is here: the cookie keeps it.
  if (location.search.indexOf('token=') >= 0)
    history.replaceState(null, '', location.pathname);

  function setStatus(text, kind) {
    status.textContent = text;
    status.className = 'status ' + (kind || '');
  }

  // Where a point of a panel's window lies in the picture (panel 1 to 6).
  state.panelToPicture = function (panel, x, y) {
    const m = state.panels[panel - 1];
    return [m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]];
  };
  // Where a point of the picture lies on the page, in CSS pixels of the viewport.
  state.pictureToPage = function (x, y) {
    const box = canvas.getBoundingClientRect();
    return [box.left + x * box.width / canvas.width, box.top + y * box.height / canvas.height];
  };

  // A lost connection (the program closed it, or the network let it fall silent) is tried again,
  // at first soon, then less often; the program sends the whole picture to a new one.
  const RetryFirstMs = 1000, RetryMostMs = 10000;
  let retryMs = RetryFirstMs;
  function connect() {
    const socket = new WebSocket((location.protocol === 'https:' ? 'wss://' : 'ws://') + location.host + '/socket');
    socket.binaryType = 'arraybuffer';
    state.socket = socket;
    socket.onopen = function () {
      state.connections += 1;
      retryMs = RetryFirstMs;
      setStatus('live', 'live');
    };
    socket.onclose = function () {
      if (state.socket !== socket) return;
      state.socket = null;
      closeMenu();
      setStatus('connection lost: trying again', 'lost');
      setTimeout(connect, retryMs);
      retryMs = Math.min(RetryMostMs, retryMs * 2);
    };
    socket.onmessage = function (event) {
      if (typeof event.data === 'string') {
        const hello = JSON.parse(event.data);
        if (hello.type === 'menu') {
          openMenu(hello);
          return;
        }
        if (hello.type === 'sheet') {
          buildSheet(hello.targets);
          showValues(hello.values);
          return;
        }
        if (hello.type === 'values') {
          showValues(hello.values);
          return;
        }
        if (hello.type === 'hello') {
          state.width = hello.width;
          state.height = hello.height;
          state.panels = hello.panels;
          canvas.width = hello.width;
          canvas.height = hello.height;
        }
        return;
      }
      const head = new DataView(event.data, 0, 8);
      const x = head.getUint16(0, true), y = head.getUint16(2, true);
      const blob = new Blob([new Uint8Array(event.data, 8)], { type: 'image/png' });
      // Pieces are drawn in the order they came.
      state.drawing = state.drawing.then(function () {
        return createImageBitmap(blob).then(function (bitmap) {
          context.drawImage(bitmap, x, y);
          bitmap.close();
          state.pieces += 1;
        });
      }).catch(function () {});
    };
  }

  // The sheet: every control by panel as the browser's own controls, following every change.
  const sheet = document.getElementById('sheet');
  const controls = new Map();
  state.controls = controls;
  const LeverAngles = ['0°', '45°', '90°', '135°', '180°', '225°', '270°', '315°'];
  function label(target) {
    const last = target.name.split('/').pop();
    return { lights: 'Random lights', circles: 'Twin circles', hum: 'Hum', show: 'Shown' }[target.kind] ||
      last.replace(/_/g, ' ');
  }
  function makeControl(target) {
    let input;
    if (target.kind === 'lever' || target.kind === 'circles') {
      input = document.createElement('select');
      const names = target.kind === 'lever' ? LeverAngles : target.names;
      names.forEach(function (name, i) {
        const option = document.createElement('option');
        option.value = target.kind === 'lever' ? String(i) : name;
        option.textContent = name;
        input.appendChild(option);
      });
      input.addEventListener('change', function () {
        send({ e: 'set', t: target.t, v: target.kind === 'lever' ? Number(input.value) : input.value });
      });
      input.show = function (v) { input.value = String(v); };
    } else if (target.kind === 'knob') {
      input = document.createElement('input');
      input.type = 'range'; input.min = '0'; input.max = '1'; input.step = '0.01';
      let sending = false;
      input.addEventListener('pointerdown', function () { input.held = true; });
      input.addEventListener('pointerup', function () { input.held = false; });
      input.addEventListener('input', function () {
        if (sending) return;
        sending = true;
        requestAnimationFrame(function () {
          sending = false;
          send({ e: 'set', t: target.t, v: Number(input.value) });
        });
      });
      input.show = function (v) { if (!input.held) input.value = String(v); };
    } else {
      input = document.createElement('input');
      input.type = 'checkbox';
      input.className = 'toggle';
      input.addEventListener('change', function () { send({ e: 'set', t: target.t, v: input.checked ? 1 : 0 }); });
      input.show = function (v) { input.checked = v !== 0; };
    }
    input.dataset.target = target.name;
    input.dataset.kind = target.kind;
    return input;
  }
  function buildSheet(targets) {
    sheet.textContent = '';
    controls.clear();
    const groups = new Map();
    targets.forEach(function (target) {
      if (!groups.has(target.panel)) {
        const group = document.createElement('details');
        group.open = target.panel === 0;
        const summary = document.createElement('summary');
        summary.textContent = target.panel === 0 ? 'Console' : 'Panel ' + target.panel;
        group.appendChild(summary);
        const list = document.createElement('div');
        list.className = 'rows';
        group.appendChild(list);
        groups.set(target.panel, list);
      }
      const row = document.createElement('label');
      row.className = 'row ' + target.kind;
      const name = document.createElement('span');
      name.textContent = label(target);
      const input = makeControl(target);
      row.appendChild(name);
      row.appendChild(input);
      groups.get(target.panel).appendChild(row);
      controls.set(target.t, input);
    });
    Array.from(groups.keys()).sort(function (a, b) { return a - b; }).forEach(function (panel) {
      sheet.appendChild(groups.get(panel).parentNode);
    });
  }
  function showValues(values) {
    values.forEach(function (pair) {
      const input = controls.get(pair[0]);
      if (input) input.show(pair[1]);
    });
  }

  // Panel Four's pop-up menu, as the page's own: it opens where the right-click or long press
  // was, marks the mode in use, and a choice goes to the program as the sheet's does.
  const menu = document.getElementById('menu');
  function closeMenu() {
    menu.hidden = true;
    menu.textContent = '';
  }
  function openMenu(message) {
    menu.textContent = '';
    message.items.forEach(function (item) {
      if (item.lineBefore)
        menu.appendChild(document.createElement('hr'));
      const button = document.createElement('button');
      button.type = 'button';
      button.setAttribute('role', 'menuitemradio');
      button.setAttribute('aria-checked', item.checked ? 'true' : 'false');
      button.dataset.mode = item.v;
      button.textContent = item.caption;
      button.addEventListener('click', function () {
        closeMenu();
        send({ e: 'set', t: message.t, v: item.v });
      });
      menu.appendChild(button);
    });
    menu.hidden = false;
    // At the pointer, kept inside the window.
    const at = state.pictureToPage(message.x, message.y);
    const width = menu.offsetWidth, height = menu.offsetHeight;
    menu.style.left = Math.max(0, Math.min(at[0], window.innerWidth - width)) + 'px';
    menu.style.top = Math.max(0, Math.min(at[1], window.innerHeight - height)) + 'px';
  }
  document.addEventListener('pointerdown', function (event) {
    if (!menu.hidden && !menu.contains(event.target)) closeMenu();
  }, true);
  document.addEventListener('keydown', function (event) {
    if (event.key === 'Escape') closeMenu();
  });

  function send(message) {
    if (state.socket && state.socket.readyState === WebSocket.OPEN)
      state.socket.send(JSON.stringify(message));
  }

  function pictureAt(clientX, clientY) {
    const box = canvas.getBoundingClientRect();
    return [(clientX - box.left) * canvas.width / box.width,
            (clientY - box.top) * canvas.height / box.height];
  }

  // The mouse, as on the panels' own windows.
  function mouse(kind, event) {
    const at = pictureAt(event.clientX, event.clientY);
    const message = { e: kind, x: at[0], y: at[1], bs: event.buttons & 7 };
    if (kind !== 'move')
      message.b = event.button;
    send(message);
  }
  // The buttons pressed on the picture: their moves and releases count wherever they happen.
  let pressed = 0;
  let pendingMove = null;
  canvas.addEventListener('mousedown', function (event) {
    pressed |= 1 << event.button;
    mouse(event.detail === 2 ? 'dbl' : 'down', event);
    event.preventDefault();
  });
  window.addEventListener('mousemove', function (event) {
    if (!pressed && event.target !== canvas) return;
    if (pendingMove === null)
      requestAnimationFrame(function () {
        if (pendingMove) mouse('move', pendingMove);
        pendingMove = null;
      });
    pendingMove = event;
  });
  window.addEventListener('mouseup', function (event) {
    if (!(pressed & (1 << event.button))) return;
    pressed &= ~(1 << event.button);
    if (pendingMove) { mouse('move', pendingMove); pendingMove = null; }
    mouse('up', event);
  });
  canvas.addEventListener('contextmenu', function (event) { event.preventDefault(); });

  // Touch: a tap is a click (on a lever, its left or right button by the half tapped), a
  // double tap a double click, a drag a left-button drag, a long press a right click.
  const touch = { id: null, start: null, dragging: false, pressTimer: 0, pressed: false, lastTap: null };
  const DragPixels = 8, LongPressMs = 550, DoubleTapMs = 500, DoubleTapPixels = 30;
  function touchPoint(event) {
    for (const t of event.changedTouches)
      if (t.identifier === touch.id) return t;
    return null;
  }
  canvas.addEventListener('touchstart', function (event) {
    event.preventDefault();
    if (touch.id !== null) return;
    const t = event.changedTouches[0];
    touch.id = t.identifier;
    touch.start = [t.clientX, t.clientY];
    touch.dragging = false;
    touch.pressed = false;
    touch.pressTimer = setTimeout(function () {
      touch.pressed = true;
      const at = pictureAt(touch.start[0], touch.start[1]);
      send({ e: 'menu', x: at[0], y: at[1] });
    }, LongPressMs);
  }, { passive: false });
  canvas.addEventListener('touchmove', function (event) {
    event.preventDefault();
    const t = touchPoint(event);
    if (!t || touch.pressed) return;
    if (!touch.dragging && Math.hypot(t.clientX - touch.start[0], t.clientY - touch.start[1]) > DragPixels) {
      clearTimeout(touch.pressTimer);
      touch.dragging = true;
      const at = pictureAt(touch.start[0], touch.start[1]);
      send({ e: 'down', x: at[0], y: at[1], b: 0, bs: 1 });
    }
    if (touch.dragging) {
      const at = pictureAt(t.clientX, t.clientY);
      send({ e: 'move', x: at[0], y: at[1], bs: 1 });
    }
  }, { passive: false });
  function touchEnd(event) {
    event.preventDefault();
    const t = touchPoint(event);
    if (!t) return;
    clearTimeout(touch.pressTimer);
    const at = pictureAt(t.clientX, t.clientY);
    if (touch.dragging) {
      send({ e: 'up', x: at[0], y: at[1], b: 0, bs: 0 });
    } else if (!touch.pressed && event.type === 'touchend') {
      const now = performance.now();
      const last = touch.lastTap;
      if (last && now - last.time < DoubleTapMs && Math.hypot(at[0] - last.at[0], at[1] - last.at[1]) < DoubleTapPixels) {
        send({ e: 'dbl', x: last.at[0], y: last.at[1], b: 0, bs: 1 });
        send({ e: 'up', x: last.at[0], y: last.at[1], b: 0, bs: 0 });
        touch.lastTap = null;
      } else {
        send({ e: 'tap', x: at[0], y: at[1] });
        touch.lastTap = { time: now, at: at };
      }
    }
    touch.id = null;
  }
  canvas.addEventListener('touchend', touchEnd, { passive: false });
  canvas.addEventListener('touchcancel', touchEnd, { passive: false });

  connect();
})();
