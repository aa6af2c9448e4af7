// What the companies of a class make, buy, build, develop and sell into, as
// data: one table each for the raw materials, the products, the development
// and certification items, the kinds of production line and the markets.
// Every per-product (per-material, per-item, per-kind) family of record fields
// is an array indexed by these enumerations, and the tables name the JSON keys
// of each family's members, so a family is read, written and shown through its
// table and never listed by hand. Codes ("P1", "manual", ...) are the text
// forms in files, payloads and requests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qintara {

// A fixed array with one element per value of the enumeration E (whose values
// run from 0 to N - 1), indexed by the enumeration.
template <class E, class T, size_t N>
struct EnumArray {
  std::array<T, N> items{};

  constexpr T& operator[](E e) { return items[static_cast<size_t>(e)]; }
  constexpr const T& operator[](E e) const { return items[static_cast<size_t>(e)]; }
  bool operator==(const EnumArray&) const = default;
};

enum class Material : uint8_t { kR1, kR2 };
enum class Product : uint8_t { kP1, kP2, kP3, kP4 };
// The items a company pays for period by period until they are done: product
// development and quality certification.
enum class Research : uint8_t { kP2, kP3, kP4, kISO9000, kISO14000 };
// Ordered from the simplest line to the most capable.
enum class LineKind : uint8_t { kManual, kSemi, kAuto };

inline constexpr Material kMaterials[] = {Material::kR1, Material::kR2};
inline constexpr Product kProducts[] = {Product::kP1, Product::kP2, Product::kP3, Product::kP4};
inline constexpr Research kResearch[] = {Research::kP2, Research::kP3, Research::kP4, Research::kISO9000,
                                         Research::kISO14000};
inline constexpr LineKind kLineKinds[] = {LineKind::kManual, LineKind::kSemi, LineKind::kAuto};

template <class T>
using PerMaterial = EnumArray<Material, T, std::size(kMaterials)>;
template <class T>
using PerProduct = EnumArray<Product, T, std::size(kProducts)>;
template <class T>
using PerResearch = EnumArray<Research, T, std::size(kResearch)>;
template <class T>
using PerLineKind = EnumArray<LineKind, T, std::size(kLineKinds)>;

struct MaterialSpec {
  const char* code;         // "R1"
  // JSON keys: Company stock and goods in transit, Rules price, student view.
  const char* stockKey;     // "r1Batches"
  const char* transitKey;   // "r1Transit"
  const char* priceKey;     // "r1Price"
  const char* qtyKey;       // "r1Qty"
  const char* transitQtyKey;  // "r1TransitQty"
};

struct ProductSpec {
  const char* code;                       // "P1"
  PerMaterial<int32_t> materialsPerPiece; // the bill of materials, in 份 per piece
  int32_t processingFee;                  // 万 per piece put into production
  std::optional<Research> development;    // the development that unlocks it, if any
  LineKind leastLine;                     // the simplest finished line that can make it
  bool classicOnly;                       // sold and made only under the classic rules
  int32_t suggestedBidPrice;              // 万 per piece the free-bidding form offers first
  // JSON keys: Company, Game and Rules fields, student view, bid request.
  const char* goodsKey;      // "p1Batches"
  const char* wipKey;        // "wipP1"
  const char* demandKey;     // "demandP1"
  const char* maxPriceKey;   // "p1MaxPrice"
  const char* qtyKey;        // "p1Qty"
  const char* wipQtyKey;     // "wipP1Qty"
  const char* avgCostKey;    // "p1AvgCost"
  const char* bidQtyKey;     // "qtyP1"
  const char* bidPriceKey;   // "priceP1"
};

struct ResearchSpec {
  const char* code;                // "P2", "ISO9000": invest_rd's strParam, a contract's needIso
  std::optional<Product> product;  // the product it unlocks; none for a certificate
  // JSON keys: Company progress, Rules terms, student view.
  const char* doneKey;      // "p2DevDone"
  const char* paidKey;      // "p2DevPaid"
  const char* periodsKey;   // "p2DevPeriods"
  const char* costPerKey;   // "p2DevCostPer"
  const char* reachedKey;   // "p2Unlocked", "hasIso9000"
};

struct LineKindSpec {
  const char* code;        // "manual"
  const char* label;       // short name on the student page: "手动线"
  const char* name;        // full name in messages and logs: "手动生产线"
  int32_t capacity;        // pieces per period of a finished line
  int32_t maintenance;     // 万 per period of a finished line
  // JSON keys: Rules terms, student view.
  const char* costKey;       // "manualCost"
  const char* lifeYearsKey;  // "manualLifeYears"
  const char* residualKey;   // "manualResidual"
  const char* installKey;    // "manualInstall"
  const char* countKey;      // "manualLines"
};

const MaterialSpec& spec(Material m);
const ProductSpec& spec(Product p);
const ResearchSpec& spec(Research r);
const LineKindSpec& spec(LineKind k);

// The value of a code; nothing for any other text.
std::optional<Material> materialOf(std::string_view code);
std::optional<Product> productOf(std::string_view code);
std::optional<Research> researchOf(std::string_view code);
std::optional<LineKind> lineKindOf(std::string_view code);

// The markets a company can sell into under the classic rules. Every company
// starts in "local"; the others are opened by paying their development cost
// for their number of periods.
struct MarketSpec {
  const char* code;        // "regional"
  const char* label;       // "区域市场"
  const char* shortLabel;  // in tables: "区域"
  int32_t costPerPeriod;   // 万
  int32_t periodsNeeded;   // 0 for the local market
};

// The market every company starts in.
inline constexpr const char* kHomeMarket = "local";

// local, regional, domestic, asia, intl.
inline constexpr MarketSpec kMarkets[] = {
    {"local", "本地市场", "本地", 0, 0},  {"regional", "区域市场", "区域", 2, 1},
    {"domestic", "国内市场", "国内", 3, 2}, {"asia", "亚洲市场", "亚洲", 4, 3},
    {"intl", "国际市场", "国际", 5, 4},
};
// The market of a code, or nullptr.
const MarketSpec* findMarket(std::string_view code);
// The market's label, "通用市场" for any other code (the contracts of the
// simple rules have none).
const char* marketLabel(std::string_view code);

}  // namespace qintara
