/*
 * Holds the constant spec tables behind the spec() lookups and the parsers from code to value.
 * Each table is an EnumArray indexed by its enumeration, and compile-time checks confirm that the
 * rows follow the enumeration's order, so spec(value) reads the row at the value's index. The
 * parsers scan the value lists comparing codes, and the market lookups scan kMarkets the same way.
 */
#include "game/catalog.h"

namespace qintara {
namespace {

constexpr PerMaterial<MaterialSpec> kMaterialSpecs{{{
    {"R1", "r1Batches", "r1Transit", "r1Price", "r1Qty", "r1TransitQty"},
    {"R2", "r2Batches", "r2Transit", "r2Price", "r2Qty", "r2TransitQty"},
}}};

// Fields follow ProductSpec: code, then R1 and R2 per piece, processing fee, development, least
// line, classic-only flag, suggested bid price, then the keys. For example, P4 takes 1 R1 and 2
// R2, costs 4 to process, needs the P4 development and an automatic line, is classic-only, and is
// offered at 38 first.
constexpr PerProduct<ProductSpec> kProductSpecs{{{
    {"P1", {{{1, 0}}}, 1, std::nullopt, LineKind::kManual, false, 7,
     "p1Batches", "wipP1", "demandP1", "p1MaxPrice", "p1Qty", "wipP1Qty", "p1AvgCost", "qtyP1", "priceP1"},
    {"P2", {{{1, 1}}}, 2, Research::kP2, LineKind::kSemi, false, 14,
     "p2Batches", "wipP2", "demandP2", "p2MaxPrice", "p2Qty", "wipP2Qty", "p2AvgCost", "qtyP2", "priceP2"},
    {"P3", {{{0, 2}}}, 3, Research::kP3, LineKind::kAuto, false, 26,
     "p3Batches", "wipP3", "demandP3", "p3MaxPrice", "p3Qty", "wipP3Qty", "p3AvgCost", "qtyP3", "priceP3"},
    {"P4", {{{1, 2}}}, 4, Research::kP4, LineKind::kAuto, true, 38,
     "p4Batches", "wipP4", "demandP4", "p4MaxPrice", "p4Qty", "wipP4Qty", "p4AvgCost", "qtyP4", "priceP4"},
}}};

// The certificates have no product to unlock.
constexpr PerResearch<ResearchSpec> kResearchSpecs{{{
    {"P2", Product::kP2, "p2DevDone", "p2DevPaid", "p2DevPeriods", "p2DevCostPer", "p2Unlocked"},
    {"P3", Product::kP3, "p3DevDone", "p3DevPaid", "p3DevPeriods", "p3DevCostPer", "p3Unlocked"},
    {"P4", Product::kP4, "p4DevDone", "p4DevPaid", "p4DevPeriods", "p4DevCostPer", "p4Unlocked"},
    {"ISO9000", std::nullopt, "iso9000Done", "iso9000Paid", "iso9000Periods", "iso9000CostPer", "hasIso9000"},
    {"ISO14000", std::nullopt, "iso14000Done", "iso14000Paid", "iso14000Periods", "iso14000CostPer", "hasIso14000"},
}}};

// After the code and names come capacity and maintenance. A manual line makes 4 pieces per period
// at 1 万 maintenance; an automatic line makes 8 at 3.
constexpr PerLineKind<LineKindSpec> kLineKindSpecs{{{
    {"manual", "手动线", "手动生产线", 4, 1, "manualCost", "manualLifeYears", "manualResidual", "manualInstall",
     "manualLines"},
    {"semi", "半自动线", "半自动生产线", 6, 2, "semiCost", "semiLifeYears", "semiResidual", "semiInstall", "semiLines"},
    {"auto", "全自动线", "全自动柔性线", 8, 3, "autoCost", "autoLifeYears", "autoResidual", "autoInstall", "autoLines"},
}}};

// Whether the table's rows carry these codes in this order: each table lists
// its rows in the order of the enumeration's values.
template <class Table, size_t N>
constexpr bool rowsAre(const Table& table, const char* const (&codes)[N]) {
  // The table's row count must equal the number of codes, or the build fails.
  static_assert(std::tuple_size_v<decltype(Table::items)> == N);
  for (size_t i = 0; i < N; ++i)
    if (std::string_view(table.items[i].code) != codes[i]) return false;
  return true;
}
// A reordered or renamed row fails compilation here rather than mislabelling values at run time.
static_assert(rowsAre(kMaterialSpecs, {"R1", "R2"}));
static_assert(rowsAre(kProductSpecs, {"P1", "P2", "P3", "P4"}));
static_assert(rowsAre(kResearchSpecs, {"P2", "P3", "P4", "ISO9000", "ISO14000"}));
static_assert(rowsAre(kLineKindSpecs, {"manual", "semi", "auto"}));

// The value whose spec has this code.
template <class E, size_t N>
std::optional<E> valueOf(const E (&values)[N], std::string_view code) {
  // The code must match exactly; any other text yields nothing.
  for (E value : values)
    if (code == spec(value).code) return value;
  return std::nullopt;
}

}  // namespace

const MaterialSpec& spec(Material m) { return kMaterialSpecs[m]; }
const ProductSpec& spec(Product p) { return kProductSpecs[p]; }
const ResearchSpec& spec(Research r) { return kResearchSpecs[r]; }
const LineKindSpec& spec(LineKind k) { return kLineKindSpecs[k]; }

std::optional<Material> materialOf(std::string_view code) { return valueOf(kMaterials, code); }
std::optional<Product> productOf(std::string_view code) { return valueOf(kProducts, code); }
std::optional<Research> researchOf(std::string_view code) { return valueOf(kResearch, code); }
std::optional<LineKind> lineKindOf(std::string_view code) { return valueOf(kLineKinds, code); }

const MarketSpec* findMarket(std::string_view code) {
  // The first market whose code matches is returned, or nullptr if none matches.
  for (const MarketSpec& m : kMarkets)
    if (code == m.code) return &m;
  return nullptr;
}

const char* marketLabel(std::string_view code) {
  const MarketSpec* m = findMarket(code);
  return m ? m->label : "通用市场";
}

}  // namespace qintara
