'use strict';
// The game's picture on the page: every screen (the 320 x 200 title and menu
// as the 640 x 480 levels) in the same 4:3 box, as large as the page
// allows, placed by the module's layout rule, the desktop's. Whole multiples
// of the picture's pixels where they fit; the fraction left over is blended
// only where two enlarged pixels meet, as the desktop's sharp scaling does.
// A box smaller than the picture shrinks it by averaging the pixels it
// covers, so that no row or column of a letter is dropped.
const quaderrollenPicture = (function () {
  let stage = null;
  let screen = null;
  let screenContext = null;
  let layoutModule = null;  // a module instance, for its layout rule

  // The game's own picture, as it handed it over.
  let picture = null;
  const source = document.createElement('canvas');
  const sourceContext = source.getContext('2d');
  // The picture enlarged by whole multiples, before the last fraction.
  const enlarged = document.createElement('canvas');
  const enlargedContext = enlarged.getContext('2d');
  // A side shrunk before the other is enlarged (a 320-wide picture in a box
  // narrower than it but taller than 200).
  const shrunkCanvas = document.createElement('canvas');
  const shrunkContext = shrunkCanvas.getContext('2d');

  // The stage in device pixels; exact where the browser reports it so.
  let box = { width: 0, height: 0 };
  let layout = null;
  let layoutKey = '';

  function attach(stageElement, screenCanvas) {
    stage = stageElement;
    screen = screenCanvas;
    screenContext = screen.getContext('2d');
    measureStage();
    if (window.ResizeObserver) {
      const observer = new ResizeObserver(function (entries) {
        // The device pixels exactly, where the browser counts them for the
        // ratio in force (an emulated ratio it may not).
        const sizes = entries[0].devicePixelContentBoxSize;
        const ratio = window.devicePixelRatio || 1;
        const width = Math.round(entries[0].contentRect.width * ratio);
        const height = Math.round(entries[0].contentRect.height * ratio);
        const exact = sizes && sizes.length > 0 ? sizes[0] : null;
        if (exact && Math.abs(exact.inlineSize - width) <= 1 && Math.abs(exact.blockSize - height) <= 1) {
          setBox(exact.inlineSize, exact.blockSize);
        } else {
          setBox(width, height);
        }
      });
      try {
        observer.observe(stage, { box: 'device-pixel-content-box' });
      } catch (e) {
        observer.observe(stage);
      }
    }
    window.addEventListener('resize', measureStage);
  }

  function measureStage() {
    const ratio = window.devicePixelRatio || 1;
    const rect = stage.getBoundingClientRect();
    setBox(Math.round(rect.width * ratio), Math.round(rect.height * ratio));
  }

  function setBox(width, height) {
    if (width === box.width && height === box.height) return;
    box = { width: width, height: height };
    draw();
  }

  function useModule(module) {
    layoutModule = module;
  }

  // Where the picture goes in the box and by which whole multiples, from
  // the module (qr_picture_layout): x, y, width, height, scaleX, scaleY,
  // exact.
  function currentLayout() {
    const key = [box.width, box.height, picture.width, picture.height].join(' ');
    if (key !== layoutKey) {
      const at = layoutModule._qr_picture_layout(box.width, box.height, picture.width, picture.height) >> 2;
      const f = layoutModule.HEAP32.slice(at, at + 7);
      layout = { x: f[0], y: f[1], width: f[2], height: f[3], scaleX: f[4], scaleY: f[5], exact: f[6] === 1 };
      layoutKey = key;
    }
    return layout;
  }

  // Shows width x height RGBA pixels of the game.
  function show(rgba, width, height) {
    picture = new ImageData(new Uint8ClampedArray(rgba), width, height);
    if (source.width !== width || source.height !== height) {
      source.width = width;
      source.height = height;
    }
    sourceContext.putImageData(picture, 0, 0);
    draw();
  }

  function draw() {
    if (!picture || !layoutModule || box.width <= 0 || box.height <= 0) return;
    const l = currentLayout();
    if (l.width <= 0 || l.height <= 0) return;
    const ratio = window.devicePixelRatio || 1;
    if (screen.width !== l.width || screen.height !== l.height) {
      screen.width = l.width;
      screen.height = l.height;
    }
    screen.style.left = (l.x / ratio) + 'px';
    screen.style.top = (l.y / ratio) + 'px';
    screen.style.width = (l.width / ratio) + 'px';
    screen.style.height = (l.height / ratio) + 'px';

    let base = source;
    let baseWidth = picture.width;
    let baseHeight = picture.height;
    if (l.width < baseWidth || l.height < baseHeight) {
      // Shrink the sides that are too large first; a side that is not
      // shrunk is enlarged below.
      baseWidth = Math.min(l.width, baseWidth);
      baseHeight = Math.min(l.height, baseHeight);
      const shrunk = shrink(picture, baseWidth, baseHeight);
      if (baseWidth === l.width && baseHeight === l.height) {
        screenContext.putImageData(shrunk, 0, 0);
        return;
      }
      if (shrunkCanvas.width !== baseWidth || shrunkCanvas.height !== baseHeight) {
        shrunkCanvas.width = baseWidth;
        shrunkCanvas.height = baseHeight;
      }
      shrunkContext.putImageData(shrunk, 0, 0);
      base = shrunkCanvas;
    }
    const scaleX = l.width >= picture.width ? l.scaleX : 1;
    const scaleY = l.height >= picture.height ? l.scaleY : 1;
    const wholeWidth = baseWidth * scaleX;
    const wholeHeight = baseHeight * scaleY;
    screenContext.imageSmoothingEnabled = false;
    if (wholeWidth === l.width && wholeHeight === l.height) {
      screenContext.drawImage(base, 0, 0, l.width, l.height);
      return;
    }
    let whole = base;
    if (scaleX > 1 || scaleY > 1) {
      if (enlarged.width !== wholeWidth || enlarged.height !== wholeHeight) {
        enlarged.width = wholeWidth;
        enlarged.height = wholeHeight;
      }
      enlargedContext.imageSmoothingEnabled = false;
      enlargedContext.drawImage(base, 0, 0, wholeWidth, wholeHeight);
      whole = enlarged;
    }
    // Bilinear from the whole multiples to the box: it blends only where
    // two enlarged pixels of different colours meet.
    screenContext.imageSmoothingEnabled = true;
    screenContext.imageSmoothingQuality = 'low';
    screenContext.drawImage(whole, 0, 0, l.width, l.height);
  }

  // Which source pixels each of `output` pixels covers, and how much of
  // each: output pixel o spans source [o * n / output, (o + 1) * n / output).
  function coverage(n, output) {
    const taps = [];
    const step = n / output;
    for (let o = 0; o < output; o++) {
      const from = o * step;
      const to = from + step;
      const first = Math.floor(from);
      const weights = [];
      for (let s = first; s < to && s < n; s++) {
        weights.push((Math.min(to, s + 1) - Math.max(from, s)) / step);
      }
      taps.push({ first: first, weights: weights });
    }
    return taps;
  }

  // The picture shrunk to width x height (each no larger than the
  // picture's), every output pixel the average of the area it covers.
  function shrink(image, width, height) {
    const columns = coverage(image.width, width);
    const rows = coverage(image.height, height);
    const from = image.data;
    const across = new Float32Array(width * image.height * 3);
    for (let y = 0; y < image.height; y++) {
      for (let x = 0; x < width; x++) {
        const tap = columns[x];
        let r = 0;
        let g = 0;
        let b = 0;
        for (let i = 0; i < tap.weights.length; i++) {
          const at = (y * image.width + tap.first + i) * 4;
          const w = tap.weights[i];
          r += from[at] * w;
          g += from[at + 1] * w;
          b += from[at + 2] * w;
        }
        const to = (y * width + x) * 3;
        across[to] = r;
        across[to + 1] = g;
        across[to + 2] = b;
      }
    }
    const result = new ImageData(width, height);
    const out = result.data;
    for (let y = 0; y < height; y++) {
      const tap = rows[y];
      for (let x = 0; x < width; x++) {
        let r = 0;
        let g = 0;
        let b = 0;
        for (let i = 0; i < tap.weights.length; i++) {
          const at = ((tap.first + i) * width + x) * 3;
          const w = tap.weights[i];
          r += across[at] * w;
          g += across[at + 1] * w;
          b += across[at + 2] * w;
        }
        const to = (y * width + x) * 4;
        out[to] = Math.round(r);
        out[to + 1] = Math.round(g);
        out[to + 2] = Math.round(b);
        out[to + 3] = 255;
      }
    }
    return result;
  }

  return {
    attach: attach,
    useModule: useModule,
    show: show,
    // The game's own pixels as last handed over (the debug hook's).
    picture: function () { return picture; },
  };
})();
