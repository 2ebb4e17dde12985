// The rows of the list, drawn only where they can be seen. Past a few files the list is a
// box that scrolls, as tall as all its rows, each of one height; only the rows in view,
// and a few beyond, are elements, so that 70,000 files are a few dozen elements. Each row
// gives its element (draw) and lets it go (drop).

const kRowsBeyond = 15; // drawn above and below the rows in view, so that a scroll shows no gap
const kRowRem = 2; // a row's height, as page.css has it

export class RowWindow {
  constructor(box, list) {
    this.box = box; // the box that scrolls
    this.list = list;
    this.rows = [];
    this.drawn = new Set();
    this.all = true; // every row drawn: cards, which have no one height
    this.pending = false;
    box.addEventListener('scroll', () => this.later());
    window.addEventListener('resize', () => this.later());
  }

  // The rows, in order; all: whether every row is drawn (a short list of cards).
  show(rows, all) {
    this.rows = rows;
    this.all = all;
    this.box.classList.toggle('compact', !all);
    this.list.classList.toggle('compact', !all);
    this.draw();
  }

  later() {
    if (this.pending) return;
    this.pending = true;
    requestAnimationFrame(() => {
      this.pending = false;
      this.draw();
    });
  }

  // The rows from first to last (excluded) that are in view, and a few beyond.
  inView() {
    if (this.all) return [0, this.rows.length];
    const height = kRowRem * parseFloat(getComputedStyle(document.documentElement).fontSize);
    const first = Math.max(0, Math.floor(this.box.scrollTop / height) - kRowsBeyond);
    const last = Math.ceil((this.box.scrollTop + (this.box.clientHeight || window.innerHeight)) / height) + kRowsBeyond;
    this.list.style.paddingTop = `${first * height}px`;
    this.list.style.paddingBottom = `${Math.max(0, this.rows.length - last) * height}px`;
    return [first, Math.min(last, this.rows.length)];
  }

  // Elements already drawn stay where they are (a focused row keeps its focus); the rows
  // gone out of view let theirs go.
  draw() {
    const [first, last] = this.inView();
    const wanted = this.rows.slice(first, last);
    const keep = new Set(wanted);
    for (const row of this.drawn) if (!keep.has(row)) row.drop();
    this.drawn = keep;
    let at = this.list.firstElementChild;
    for (const [index, row] of wanted.entries()) {
      const node = row.draw();
      // where the row lies in the whole list, for screen readers, which see only these
      node.setAttribute('aria-posinset', String(first + index + 1));
      node.setAttribute('aria-setsize', String(this.rows.length));
      if (node === at) at = at.nextElementSibling;
      else this.list.insertBefore(node, at);
    }
  }
}
