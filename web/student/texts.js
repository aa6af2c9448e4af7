// ---- fixed texts and lookup tables of the student page ----
var NET_ERROR = '网络请求失败，请检查局域网连接';
var ROLE_BADGE = { CEO: '董事兼总经理 (CEO)', CFO: '董事兼财务总监 (CFO)', CMO: '董事兼营销总监 (CMO)' };
var STAGE_OWNER = { 1: 'CFO', 2: 'CEO', 3: 'CMO', 4: 'CFO' };
var OWNER_NAME = { CEO: '总经理 CEO', CFO: '财务总监 CFO', CMO: '营销总监 CMO' };
var STEPS = ['1. 筹资预算 (CFO)', '2. 产研购排产 (CEO)', '3. 营销竞标 (CMO)', '4. 财务编报 (CFO)', '5. 本期完结'];
var BOARD_STAGE = ['筹备', '1筹资', '2产研购', '3营销', '4财报', '5完结'];
var GROUP_MODE = { mixed: '混合模式（一人/1~3人小组皆可）', solo: '单人全权模式（一人公司）', trio: '小组协作模式（1~3人弹性组队）' };
// The line building buttons by line kind; the rule numbers on them come from the view.
var BUILD_LINE = { manual: '建手动线', semi: '建半自动', auto: '建全自动' };
var LOAN_NAME = { 'short': '短贷', 'long': '长贷', emergency: '紧急贷款' };
var TREND = { up: '上升', flat: '平稳', down: '回落' };
var WAITING_NEXT = '本公司未参加本期经营，将从下一期开始参与经营，请等待老师开启下一期。';
var WAITING_BANKRUPT = '本公司未参加本期经营，获得老师纾困注资后将从下一期开始参与经营。';
var WAITING_STATEMENTS = '等待下一期开始：本公司未参加本期经营，本期利润表与现金流量尚无发生额，以往各期见历年走势。';
var GUIDE = {
  1: '新手指引 · 第 1 阶段：首期现金通常够用，可按需借入短期/长期贷款（注意利息），确认资金安排后点击“完成筹资”进入下一阶段。',
  2: '新手指引 · 第 2 阶段：先下单采购 R1 原料（下期初入库），可新建生产线或启动 P2 研发；有在库原料时直接投产 P1，完成后点击“完成产研购”。',
  3: '新手指引 · 第 3 阶段：首期建议广告费填 0 并锁定，然后等待老师开盘挑单；广告越高挑单顺位越靠前。',
  4: '新手指引 · 第 4 阶段：对照经营流水自行填写本期利润表各项并提交核验；首期首次填错只提示不罚款，改正后可重新提交。'
};
var LEDGER_NAMES = [['revenue', '营业收入'], ['cogs', '营业成本'], ['rdAndIso', '研发认证'], ['marketDevCost', '市场开拓'],
  ['adSpend', '广告费'], ['fixedAndMaint', '固定费用及维护'], ['factoryRent', '厂房租金'], ['storage', '仓储费'],
  ['interest', '利息'], ['discountFee', '贴息'], ['depreciation', '折旧'], ['disposalGain', '资产处置损益'],
  ['nonOpIncome', '营业外收入'], ['nonOpExpense', '营业外支出'], ['tax', '所得税'], ['netProfit', '净利润'],
  ['opCashIn', '经营现金流入'], ['opCashOut', '经营现金流出'], ['invCashNet', '投资现金净额'], ['finCashNet', '筹资现金净额']];
var EXPENSE_KEYS = ['rdAndIso', 'marketDevCost', 'adSpend', 'fixedAndMaint', 'factoryRent', 'storage', 'interest', 'discountFee', 'depreciation'];
var REPORT_FIELDS = [['repRev', '营业收入'], ['repCogs', '营业成本（FIFO 历史成本）'],
  ['repExp', '期间费用及折旧合计（研发认证/市场开拓/广告/固定及维护/租金/仓储/利息/贴息/折旧）'],
  ['repNonOp', '资产处置及营业外净收支'], ['repProfit', '税后净利润']];
var BALANCE_FIELDS = [['repAssets', '资产总计'], ['repLiab', '负债合计'], ['repEquity', '所有者权益合计']];
// Seats in the class list for logging back in.
var SEAT_NAME = { CEO: 'CEO（总经理 / 法定代表人）', CFO: 'CFO（财务总监）', CMO: 'CMO（营销总监）' };
// What a screen reader is told when the market changes phase.
var PHASE_SAY = { draft: '市场开盘：进入【轮流挑单】环节', bidding: '进入【尾货自由竞价】环节，请提交尾货报价', closed: '市场已结算，进入财务编报' };
var REGISTER_FORMS = {
  solo: { action: 'create_solo', fields: ['studentId', 'personName', 'compName', 'pin', 'motto'] },
  trio: { action: 'create_trio', fields: ['studentId', 'personName', 'role', 'compName', 'pin', 'motto'] },
  join: { action: 'join_trio', fields: ['inviteCode', 'studentId', 'personName', 'role', 'compName', 'pin'] },
  relogin: { action: 'relogin', fields: ['compName', 'personName', 'pin'] }
};
