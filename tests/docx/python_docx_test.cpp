// The login sheet read back by python-docx, a real Word-document reader
// (Debian's python3-docx): the paragraphs must come out in order with their
// texts and formatting, and a saved sheet must open under its cleaned name.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "docx/desktop_env.h"
#include "docx/login_sheet.h"
#include "support/live_server.h"
#include "base/json.h"

namespace qintara {
namespace {

using testing::DesktopEnv;
using testing::TempDir;

// Prints the document's paragraphs and page set-up as JSON.
constexpr const char* kReadScript = R"PY(
import json, sys
import docx
from docx.enum.text import WD_ALIGN_PARAGRAPH

d = docx.Document(sys.argv[1])
paras = []
for p in d.paragraphs:
    runs = p.runs
    first = runs[0] if runs else None
    paras.append({
        "text": p.text,
        "center": p.alignment == WD_ALIGN_PARAGRAPH.CENTER,
        "runs": len(runs),
        "bold": bool(first.bold) if first else False,
        "sizePt": first.font.size.pt if first and first.font.size else 0,
        "color": str(first.font.color.rgb) if first and first.font.color.rgb else "",
        "font": first.font.name if first else "",
    })
s = d.sections[0]
print(json.dumps({
    "paragraphs": paras,
    "sections": len(d.sections),
    "page": [s.page_width.twips, s.page_height.twips],
    "margins": [s.top_margin.twips, s.right_margin.twips, s.bottom_margin.twips, s.left_margin.twips],
}, ensure_ascii=False))
)PY";

// The first Python that has the docx module: the one on PATH, else the
// system's, where Debian installs python3-docx. Empty when neither has it.
std::string pythonWithDocx() {
  for (const char* python : {"python3", "/usr/bin/python3"}) {
    const std::string probe = std::string(python) + " -c 'import docx' >/dev/null 2>&1";
    if (std::system(probe.c_str()) == 0) return python;
  }
  return "";
}

// What python-docx reads from the document at path, or its error output.
Result<Json> readWithPythonDocx(const std::string& python, const std::filesystem::path& docx,
                                const std::filesystem::path& workDir) {
  const auto script = workDir / "read_docx.py";
  std::ofstream(script) << kReadScript;
  if (docx.string().find('\'') != std::string::npos) return Result<Json>::failure("quote in path");
  const std::string cmd = python + " '" + script.string() + "' '" + docx.string() + "' 2>&1";
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) return Result<Json>::failure("popen failed");
  std::string out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  if (pclose(pipe) != 0) return Result<Json>::failure(out);
  return parseJSON(out);
}

std::tm lessonTime() {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 8;
  t.tm_mday = 1;
  t.tm_hour = 14;
  t.tm_min = 30;
  return t;
}

TEST(LoginSheetInWordReader, ParagraphsReadBackInOrderWithTheirTexts) {
  const std::string python = pythonWithDocx();
  if (python.empty()) GTEST_SKIP() << "python3-docx not installed (apt-get install python3-docx)";
  TempDir dir;
  const std::string className = "R&D <会计> 1班";
  auto bytes = buildLoginDocxBytes("局域网Qintara教学仿真软件 · 学生登录指引", className, GroupMode::kTrio,
                                   {"http://192.168.1.10:8080", "http://10.0.0.3:8080"}, lessonTime());
  ASSERT_TRUE(bytes.ok()) << bytes.error();
  const auto path = dir.path() / "sheet.docx";
  std::ofstream(path, std::ios::binary) << *bytes;

  auto doc = readWithPythonDocx(python, path, dir.path());
  ASSERT_TRUE(doc.ok()) << doc.error();
  std::vector<std::string> texts;
  for (const auto& p : (*doc)["paragraphs"]) texts.push_back(p["text"]);
  const std::vector<std::string> expected{
      "局域网Qintara教学仿真软件 · 学生登录指引",
      "实训班级：R&D <会计> 1班   ｜   课堂模式：小组协作模式（1~3人弹性组队，队友凭邀请码随时加入）   ｜   日期：2026-09-01 "
      "14:30",
      "",
      "一、学生端局域网登录地址（点击或复制到浏览器地址栏打开）",
      "主接入地址：http://192.168.1.10:8080",
      "备用地址 1：http://10.0.0.3:8080",
      "",
      "二、学生登录操作步骤",
      "1. 在机房电脑打开浏览器（推荐使用 Chrome、Edge 或 360 浏览器【极速模式】，请勿使用 IE 兼容模式）。",
      "2. 在浏览器最上方地址栏完整输入上面的【主接入地址】并回车（注意不要输入到百度搜索框中）。",
      "3. 进入注册大厅后，填写本人姓名、企业名称，并牢记自己设置的【4 位数字重登口令】。",
      "4. 若上课中途遇到电脑重启、掉线或更换座位，点击【换电脑重登】，在名单中选择本公司和自己的席位，输入 4 位口令即可无缝恢复全部经营数据（也可凭“公司名 + 姓名 + 4 位口令”恢复）。",
      "",
      "温馨提示：请确保学生机与教师机处于同一教室局域网内；若主接入地址无法打开，请尝试备用地址或举手联系老师。",
  };
  EXPECT_EQ(texts, expected);

  // Formatting as the reader sees it: the title, the class line, a blank line
  // (no run) and the main address.
  const Json& paras = (*doc)["paragraphs"];
  ASSERT_EQ(paras.size(), expected.size());
  EXPECT_EQ(paras[0], Json::parse(R"({"text":"局域网Qintara教学仿真软件 · 学生登录指引","center":true,"runs":1,
      "bold":true,"sizePt":20.0,"color":"0F172A","font":"Microsoft YaHei"})"));
  EXPECT_TRUE(paras[1]["center"].get<bool>());
  EXPECT_FALSE(paras[1]["bold"].get<bool>());
  EXPECT_EQ(paras[1]["color"], "64748B");
  EXPECT_EQ(paras[2]["runs"], 0);
  EXPECT_FALSE(paras[4]["center"].get<bool>());
  EXPECT_EQ(paras[4]["sizePt"], 16.0);
  EXPECT_EQ(paras[4]["color"], "1D4ED8");

  // One A4 portrait page with one-inch margins (in twentieths of a point).
  EXPECT_EQ((*doc)["sections"], 1);
  EXPECT_EQ((*doc)["page"], Json::parse("[11906, 16838]"));
  EXPECT_EQ((*doc)["margins"], Json::parse("[1440, 1440, 1440, 1440]"));
}

TEST(LoginSheetInWordReader, SavedUnderACleanFileNameAndReadable) {
  const std::string python = pythonWithDocx();
  if (python.empty()) GTEST_SKIP() << "python3-docx not installed (apt-get install python3-docx)";
  DesktopEnv env(/*withDesktop=*/true);
  Game game;
  game.className = "2026/春:会计&审计班";
  env.ctx.studentUrls = {"http://192.168.5.6:8080"};

  auto path = saveLoginDocxToDesktop(game, env.ctx);
  ASSERT_TRUE(path.ok()) << path.error();
  const auto expectedPath = env.desktop() / testing::utf8Path("ERP学生登录指引_2026春会计&审计班.docx");
  EXPECT_EQ(testing::utf8Path(*path), expectedPath);
  ASSERT_TRUE(std::filesystem::is_regular_file(expectedPath));

  auto doc = readWithPythonDocx(python, expectedPath, env.root());
  ASSERT_TRUE(doc.ok()) << doc.error();
  const std::string classLine = (*doc)["paragraphs"][1]["text"];
  // The document keeps the class name as typed; only the file name is cleaned.
  EXPECT_EQ(classLine.rfind("实训班级：2026/春:会计&审计班   ｜   课堂模式：单人全权模式（一人公司）", 0), 0u) << classLine;
  EXPECT_EQ((*doc)["paragraphs"][4]["text"], "主接入地址：http://192.168.5.6:8080");
}

}  // namespace
}  // namespace qintara
