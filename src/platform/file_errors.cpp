#include "platform/file_errors.h"

#include "base/utf8_path.h"

namespace qintara::platform {

std::string windowsFileErrorReason(uint32_t code) {
  switch (code) {
    case 2:     // ERROR_FILE_NOT_FOUND
    case 3:     // ERROR_PATH_NOT_FOUND
      return "文件夹不存在";
    case 5:     // ERROR_ACCESS_DENIED
    case 1314:  // ERROR_PRIVILEGE_NOT_HELD
      return "没有写入权限（目录只读或受保护）";
    case 15:    // ERROR_INVALID_DRIVE
    case 21:    // ERROR_NOT_READY
    case 55:    // ERROR_DEV_NOT_EXIST
    case 1167:  // ERROR_DEVICE_NOT_CONNECTED
      return "磁盘不存在或未就绪（U 盘可能已拔出）";
    case 19:    // ERROR_WRITE_PROTECT
      return "磁盘或 U 盘为只读";
    case 23:    // ERROR_CRC
    case 29:    // ERROR_WRITE_FAULT
    case 30:    // ERROR_READ_FAULT
    case 31:    // ERROR_GEN_FAILURE
    case 1117:  // ERROR_IO_DEVICE
      return "磁盘读写错误";
    case 32:    // ERROR_SHARING_VIOLATION
    case 33:    // ERROR_LOCK_VIOLATION
    case 1224:  // ERROR_USER_MAPPED_FILE
      return "文件正被其他程序占用";
    case 39:    // ERROR_HANDLE_DISK_FULL
    case 112:   // ERROR_DISK_FULL
      return "磁盘空间已满";
    case 1295:  // ERROR_DISK_QUOTA_EXCEEDED
      return "磁盘配额已用完";
    case 51:    // ERROR_REM_NOT_LIST
    case 53:    // ERROR_BAD_NETPATH
    case 59:    // ERROR_UNEXP_NET_ERR
    case 64:    // ERROR_NETNAME_DELETED
    case 67:    // ERROR_BAD_NET_NAME
    case 1231:  // ERROR_NETWORK_UNREACHABLE
      return "网络文件夹无法访问（网络可能已断开）";
    case 80:    // ERROR_FILE_EXISTS
    case 183:   // ERROR_ALREADY_EXISTS
      return "同名文件已存在";
    case 123:   // ERROR_INVALID_NAME
    case 161:   // ERROR_BAD_PATHNAME
      return "文件夹名称无效（路径中不能有 \" * ? < > | 等字符）";
    case 267:   // ERROR_DIRECTORY: a file where a folder should be
      return "路径中有同名文件占用了文件夹的位置";
    case 206:   // ERROR_FILENAME_EXCED_RANGE
      return "路径太长";
    case 225:   // ERROR_VIRUS_INFECTED
    case 226:   // ERROR_VIRUS_DELETED
      return "被杀毒软件拦截";
    case 1392:  // ERROR_FILE_CORRUPT
    case 1393:  // ERROR_DISK_CORRUPT
      return "磁盘文件系统已损坏，请检查磁盘";
    case 8:     // ERROR_NOT_ENOUGH_MEMORY
    case 14:    // ERROR_OUTOFMEMORY
    case 1450:  // ERROR_NO_SYSTEM_RESOURCES
      return "系统资源不足";
    default:
      return "操作失败（错误代码 " + std::to_string(code) + "）";
  }
}

Status fileFailure(std::string reason, std::string_view operation, const std::filesystem::path& path, long code,
                   std::string_view systemText) {
  std::string detail(operation);
  detail.append(" ").append(pathToUtf8(path)).append("：错误 ").append(std::to_string(code));
  if (!systemText.empty()) detail.append("（").append(systemText).append("）");
  return Status::failure(std::move(reason), std::move(detail));
}

}  // namespace qintara::platform
