/*
 * Builds the login sheet as a minimal Word package. sheetParagraphs lays out the content as styled
 * paragraphs, paragraphXml and documentXml turn them into WordprocessingML, and
 * buildLoginDocxBytes zips that with fixed content-type and relationship parts, stamped with
 * writtenAt. loginDocxForDesktop adds the file name, and saveLoginDocxToDesktop writes the result
 * through writeToDesktop.
 */
#include "docx/login_sheet.h"

#include "docx/desktop_file.h"
#include "docx/xml_text.h"
#include "docx/zip_writer.h"
#include "base/text.h"

namespace qintara {
namespace {

constexpr const char* kSheetTitle = "局域网Qintara教学仿真软件 · 学生登录指引";

// Filled with the class name, the mode text and the date. The wide spacing around the bars
// survives because runs use xml:space="preserve".
constexpr const char* kClassLineFormat = "实训班级：%s   ｜   课堂模式：%s   ｜   日期：%s";
constexpr const char* kModeMixed = "混合模式（一人公司 / 1~3人小组公司皆可）";
constexpr const char* kModeTrio = "小组协作模式（1~3人弹性组队，队友凭邀请码随时加入）";
constexpr const char* kModeSolo = "单人全权模式（一人公司）";
constexpr const char* kAddressHeading = "一、学生端局域网登录地址（点击或复制到浏览器地址栏打开）";
constexpr const char* kSheetMainAddressLabel = "主接入地址：";
constexpr const char* kSheetSpareAddressLabel = "备用地址 %d：";
constexpr const char* kStepsHeading = "二、学生登录操作步骤";
// Each step becomes its own paragraph, in this order.
constexpr const char* kSteps[] = {
    "1. 在机房电脑打开浏览器（推荐使用 Chrome、Edge 或 360 浏览器【极速模式】，请勿使用 IE 兼容模式）。",
    "2. 在浏览器最上方地址栏完整输入上面的【主接入地址】并回车（注意不要输入到百度搜索框中）。",
    "3. 进入注册大厅后，填写本人姓名、企业名称，并牢记自己设置的【4 位数字重登口令】。",
    "4. 若上课中途遇到电脑重启、掉线或更换座位，点击【换电脑重登】，在名单中选择本公司和自己的席位，输入 4 位口令即可无缝恢复全部经营数据（也可凭“公司名 + 姓名 + 4 位口令”恢复）。",
};
constexpr const char* kClosingHint =
    "温馨提示：请确保学生机与教师机处于同一教室局域网内；若主接入地址无法打开，请尝试备用地址或举手联系老师。";

constexpr const char* kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";

// One paragraph of the sheet.
struct docxPara {
  std::string Text;   // empty: a blank line
  // Font size in points. paragraphXml doubles it, and a value of 0 or less falls back to 11 pt.
  int SizePt = 10;
  bool Bold = false;
  std::string Color;  // RRGGBB, empty for the default colour
  bool Center = false;
};

// Any mode other than mixed or trio reads as solo.
const char* modeText(GroupMode groupMode) {
  if (groupMode == GroupMode::kMixed) return kModeMixed;
  if (groupMode == GroupMode::kTrio) return kModeTrio;
  return kModeSolo;
}

std::vector<docxPara> sheetParagraphs(const std::string& title, const std::string& className,
                                      GroupMode groupMode, const std::vector<std::string>& studentUrls,
                                      const std::tm& writtenAt) {
  // Blank lines still carry paragraph spacing, so they separate the sections.
  const docxPara blank{"", 10, false, "", false};
  std::vector<docxPara> paras;
  paras.push_back({title, 20, true, "0F172A", true});
  // Local time to the minute, as year-month-day hour:minute.
  const std::string date = formatTime(writtenAt, "%Y-%m-%d %H:%M");
  paras.push_back({strf(kClassLineFormat, className.c_str(), modeText(groupMode), date.c_str()), 10, false,
                   "64748B", true});
  paras.push_back(blank);
  paras.push_back({kAddressHeading, 13, true, "1E293B", false});
  for (size_t i = 0; i < studentUrls.size(); ++i) {
    // The first URL is labelled main and later ones spare with their index, so the third URL reads
    // as spare address 2.
    const std::string label = i == 0 ? kSheetMainAddressLabel : strf(kSheetSpareAddressLabel, static_cast<int>(i));
    // Addresses print at 16 pt bold blue, the largest text after the 20 pt title.
    paras.push_back({label + studentUrls[i], 16, true, "1D4ED8", false});
  }
  paras.push_back(blank);
  paras.push_back({kStepsHeading, 13, true, "1E293B", false});
  for (const char* step : kSteps) paras.push_back({step, 11, false, "1E293B", false});
  paras.push_back(blank);
  paras.push_back({kClosingHint, 10, false, "64748B", false});
  return paras;
}

// Each paragraph gets fixed spacing. A run set in Microsoft YaHei for Latin and East Asian text is
// added only when the text is not empty.
std::string paragraphXml(const docxPara& p) {
  std::string xml = "<w:p><w:pPr>";
  if (p.Center) xml += "<w:jc w:val=\"center\"/>";
  xml += "<w:spacing w:before=\"80\" w:after=\"100\" w:line=\"320\" w:lineRule=\"auto\"/></w:pPr>";
  if (!p.Text.empty()) {
    xml += "<w:r><w:rPr><w:rFonts w:ascii=\"Microsoft YaHei\" w:hAnsi=\"Microsoft YaHei\" "
           "w:eastAsia=\"Microsoft YaHei\"/>";
    if (p.Bold) xml += "<w:b/>";
    if (!p.Color.empty()) xml += strf("<w:color w:val=\"%s\"/>", p.Color.c_str());
    // Word sizes are in half-points, so 13 pt becomes 26.
    const int halfPoints = p.SizePt > 0 ? p.SizePt * 2 : 22;
    xml += strf("<w:sz w:val=\"%d\"/><w:szCs w:val=\"%d\"/></w:rPr>", halfPoints, halfPoints);
    // The text is XML-escaped so that a class name containing & or < cannot break the markup.
    xml += "<w:t xml:space=\"preserve\">" + xmlEscape(p.Text) + "</w:t></w:r>";
  }
  return xml + "</w:p>";
}

std::string documentXml(const std::vector<docxPara>& paras) {
  std::string xml = kXmlDeclaration;
  xml += "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
  for (const auto& p : paras) xml += paragraphXml(p);
  // An A4 page in twentieths of a point (11906 × 16838), with 1440, one inch, as the margin on
  // every side.
  xml += "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
         "<w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\"/></w:sectPr>"
         "</w:body></w:document>";
  return xml;
}

std::string contentTypesXml() {
  return std::string(kXmlDeclaration) +
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/word/document.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
         "</Types>";
}

std::string packageRelsXml() {
  return std::string(kXmlDeclaration) +
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
         "Target=\"word/document.xml\"/></Relationships>";
}

// The main document has no relationships of its own, so the list is empty.
std::string documentRelsXml() {
  return std::string(kXmlDeclaration) +
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"></Relationships>";
}

}  // namespace

Result<std::string> buildLoginDocxBytes(const std::string& title, const std::string& className,
                                        GroupMode groupMode, const std::vector<std::string>& studentUrls,
                                        const std::tm& writtenAt) {
  const auto paras = sheetParagraphs(title, className, groupMode, studentUrls, writtenAt);
  // The part names are the paths inside the zip. The package rels point at word/document.xml, and
  // the content types mark it as the main document.
  return buildZipArchive({{"[Content_Types].xml", contentTypesXml()},
                          {"_rels/.rels", packageRelsXml()},
                          {"word/_rels/document.xml.rels", documentRelsXml()},
                          {"word/document.xml", documentXml(paras)}},
                         writtenAt);
}

Result<DesktopDocument> loginDocxForDesktop(const std::string& className, GroupMode groupMode,
                                            const ServerContext& ctx) {
  auto bytes = buildLoginDocxBytes(kSheetTitle, className, groupMode, studentAddressesOrLoopback(ctx),
                                   ctx.clock->localTime());
  // An archive failure passes through with its message.
  if (!bytes) return Result<DesktopDocument>::failure(bytes.error());
  // The class name is made file-safe: class "3/1" gives ERP学生登录指引_31.docx.
  return DesktopDocument{kLoginSheetFilePrefix + safeWinFilename(className) + ".docx", std::move(*bytes)};
}

Result<std::string> saveLoginDocxToDesktop(const Game& game, const ServerContext& ctx) {
  auto document = loginDocxForDesktop(game.className, game.groupMode, ctx);
  // Nothing is written when the document could not be built.
  if (!document) return Result<std::string>::failure(document.error());
  return writeToDesktop(ctx, *document);
}

}  // namespace qintara
