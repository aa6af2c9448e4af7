// The teacher's sentences for Windows error codes, and the detail a failure
// keeps for the log. Checked here on every build; the Windows programs use
// the same table.
#include "platform/file_errors.h"

#include <gtest/gtest.h>

namespace qintara::platform {
namespace {

TEST(FileErrors, WindowsCodesBecomeReasonsTheTeacherCanActOn) {
  struct Case {
    uint32_t code;
    const char* reason;
  };
  const Case cases[] = {
      {2, "文件夹不存在"},                          // ERROR_FILE_NOT_FOUND
      {3, "文件夹不存在"},                          // ERROR_PATH_NOT_FOUND
      {5, "没有写入权限（目录只读或受保护）"},      // ERROR_ACCESS_DENIED
      {15, "磁盘不存在或未就绪（U 盘可能已拔出）"},  // ERROR_INVALID_DRIVE
      {21, "磁盘不存在或未就绪（U 盘可能已拔出）"},  // ERROR_NOT_READY
      {19, "磁盘或 U 盘为只读"},                    // ERROR_WRITE_PROTECT
      {32, "文件正被其他程序占用"},                 // ERROR_SHARING_VIOLATION
      {33, "文件正被其他程序占用"},                 // ERROR_LOCK_VIOLATION
      {39, "磁盘空间已满"},                         // ERROR_HANDLE_DISK_FULL
      {112, "磁盘空间已满"},                        // ERROR_DISK_FULL
      {53, "网络文件夹无法访问（网络可能已断开）"},  // ERROR_BAD_NETPATH
      {123, "文件夹名称无效（路径中不能有 \" * ? < > | 等字符）"},  // ERROR_INVALID_NAME
      {206, "路径太长"},                            // ERROR_FILENAME_EXCED_RANGE
      {267, "路径中有同名文件占用了文件夹的位置"},  // ERROR_DIRECTORY
      {1117, "磁盘读写错误"},                       // ERROR_IO_DEVICE
      {183, "同名文件已存在"},                      // ERROR_ALREADY_EXISTS
      {4390, "操作失败（错误代码 4390）"},          // no sentence of its own
  };
  for (const Case& c : cases) EXPECT_EQ(windowsFileErrorReason(c.code), c.reason) << c.code;
}

TEST(FileErrors, AFailureKeepsTheOperationPathAndErrorForTheLog) {
  const Status failed = fileFailure("磁盘空间已满", "写入", "/数据/classes/c1.json.7-1.tmp", 28, "No space left on device");
  EXPECT_EQ(failed.error(), "磁盘空间已满");
  EXPECT_EQ(failed.logText(), "磁盘空间已满 [写入 /数据/classes/c1.json.7-1.tmp：错误 28（No space left on device）]");
  EXPECT_EQ(failed.withError("数据目录不存在（U 盘可能已拔出）").logText(),
            "数据目录不存在（U 盘可能已拔出） [写入 /数据/classes/c1.json.7-1.tmp：错误 28（No space left on device）]");
}

}  // namespace
}  // namespace qintara::platform
