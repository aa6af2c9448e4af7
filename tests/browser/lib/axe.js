// Runs axe-core in a page and sorts what it finds: violations of impact
// "serious" or "critical" are failures; "moderate" and "minor" ones are kept
// in a record (rule, impact, help and the pages they were seen on), which a
// check prints at its end.
'use strict';
const fs = require('fs');

const AXE_SOURCE = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
const FAILING = { serious: 1, critical: 1 };

function describe(v) {
  const where = v.nodes.slice(0, 3).map((n) => n.target.join(' ')).join(' | ');
  return `${v.id} (${v.impact}): ${v.help} at ${where}${v.nodes.length > 3 ? ` and ${v.nodes.length - 3} more` : ''}`;
}

class AxeRecord {
  constructor() { this.lesser = new Map(); }

  // The serious and critical violations on the page as it is now, described;
  // the lesser ones are noted against `what`.
  async audit(page, what) {
    if (!(await page.evaluate(() => !!window.axe))) await page.addScriptTag({ content: AXE_SOURCE });
    const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
    for (const v of result.violations) {
      if (FAILING[v.impact]) continue;
      const seen = this.lesser.get(v.id) || { impact: v.impact, help: v.help, pages: new Set(), example: describe(v) };
      seen.pages.add(what);
      this.lesser.set(v.id, seen);
    }
    return result.violations.filter((v) => FAILING[v.impact]).map(describe);
  }

  // One line per lesser rule that was broken, for the run's output.
  summary() {
    return Array.from(this.lesser.entries()).map(([id, s]) =>
      `axe ${s.impact}: ${id} — ${s.help} — on ${Array.from(s.pages).join(', ')} — e.g. ${s.example}`);
  }
}

module.exports = { AxeRecord };
