// ---- stage 1: financing and budget ----
function stage1HTML(c) {
  var r = c.r, me = c.me, pen = !!me.creditPenalty, penalty = c.book.creditPenalty || {};
  // Under the credit penalty the limits are divided as the server divides them, toward zero.
  var divisor = pen ? n(penalty.limitDivisor) || 1 : 1;
  var shortLim = Math.trunc(n(r.shortLoanLimit) / divisor), longLim = Math.trunc(n(r.longLoanLimit) / divisor);
  var extra = pen ? n(penalty.ratePoints) : 0;
  var h = '<h3 tabindex="-1">第 1 阶段 · 筹资预算</h3><div class="row">短期贷款额度 ' + shortLim + '万（利率 ' + (n(r.shortRatePct) + extra) +
    '%/期，已借 ' + n(me.shortLoan) + '万） · 长期贷款额度 ' + longLim + '万（利率 ' + (n(r.longRatePct) + extra) +
    '%/期，已借 ' + n(me.longLoan) + '万） · 应收账款贴现费率 ' + n(r.discountFeePct) + '%' +
    (pen ? ' <b class="red">【信用受损】额度' + limitCutText(divisor) + '、利率 +' + extra + '%</b>' : '') + '</div>';
  var years = c.book.longLoanYears || {}, shortest = n(years.shortest), terms = '<select id="f_term" aria-label="长期贷款期限">';
  for (var y = shortest; y <= n(years.longest); y++) terms += '<option value="' + y + '"' + (y === shortest ? ' selected' : '') + '>长贷 ' + y + '年</option>';
  terms += '</select>';
  h += '<div class="row">' + labelFor('f_amt', '贷款金额(万)：') + numInput('f_amt', 10, 1, 500) + ' ' + btn('borrow_short', '借入短期贷款(1年期)') + ' ' +
    terms + ' ' + btn('borrow_long', '借入长期贷款') + ' ' + btn('discount_ar', '应收账款贴现') +
    ' <span class="muted">（每次贴现最早的一笔应收）</span></div>';
  var loans = list(me.loans), rows = '';
  for (var i = 0; i < loans.length; i++) {
    var l = loans[i];
    rows += '<tr><td>#' + n(l.id) + '</td><td>' + esc(LOAN_NAME[l.kind] || l.kind) + '</td><td>' + n(l.principal) + '万</td><td>' +
      n(l.ratePct) + '%</td><td>' + n(l.periodsRem) + ' 期</td><td>' +
      btn('repay_loan', '全额归还', { id: l.id, n: l.principal, name: '全额归还 #' + n(l.id) + ' ' + (LOAN_NAME[l.kind] || l.kind) }) + '</td></tr>';
  }
  h += '<table><caption class="sr-only">在途贷款</caption>' + headRow(['编号', '类型', '本金', '利率/期', '剩余期数', '操作']) +
    (rows || '<tr><td colspan="6" class="muted">当前无在途贷款</td></tr>') + '</table>';
  return h + '<div class="row">' + btn('finish_stage1', '完成筹资，进入第 2 阶段【产研购排产】 →', { cls: 'primary' }) + '</div>';
}
