// ---- fixed texts and lookup tables of the teacher console ----
// The default PIN is filled in by the server; when it is not, an empty PIN
// makes the server fall back to its own default.
var DEFAULT_PIN = '{{DEFAULT_PIN}}';
if (!/^\d{4}$/.test(DEFAULT_PIN)) DEFAULT_PIN = '';

var REQUEST_FAILED = '请求失败';
// A company that took no part in the open period, in its detail dialog.
var WAITING = '等待下一期开始（未参加本期经营）';
var PHASES = { idle: '市场休市', draft: '轮流挑单中', bidding: '尾货竞价中', closed: '竞标已结算' };
var STAGES = ['筹备', '1筹资', '2产研购', '3营销', '4财报', '5完结'];
var TRENDS = { up: '上升', flat: '平稳', down: '回落' };
var EVENT_KINDS = { r1_price: '调整 R1 原料单价(万)', r2_price: '调整 R2 原料单价(万)', demand_pct: '中高端需求变动(%)',
  manual_fine: '手动线环保罚款(万/条)', cash_delta: '全班资金奖补/罚款(万)' };
var RULE_NUMBERS = [['initCash', '初始现金(万)'], ['r1Price', 'R1单价(万)'], ['r2Price', 'R2单价(万)'],
  ['shortLoanLimit', '短贷上限(万)'], ['longLoanLimit', '长贷上限(万)'], ['shortRatePct', '短贷利率%'],
  ['longRatePct', '长贷利率%'], ['taxRatePct', '所得税率%'], ['draftTimeoutSec', '挑单限时(秒)'],
  ['randomSeed', '随机种子(0随机)'], ['scoreWeightEq', '净资产权重%'], ['scoreWeightAcc', '报表权重%'],
  ['scoreWeightPart', '参与权重%']];
var RULE_FLAGS = [['easyWorkbook', '开启简单模式自动工作底稿（适合中职入门）'],
  ['strictRoleLock', '开启小组严格分权锁（关闭时允许队友代操作并留痕，避免卡课）']];
// The company figures charted per period in the detail dialog, and their colours.
var TREND_FIGURES = [['equity', '净资产'], ['cash', '现金'], ['revenue', '营业收入'], ['netProfit', '净利润']];
var TREND_COLOURS = ['#1765c1', '#157a40', '#c2410c', '#7c3aed'];
var INT_MIN = -2147483648, INT_MAX = 2147483647;
