/*
 * Turns the error numbers of errors.h into the system's English message texts, without a trailing
 * period, so that both platforms show the same words. Each known code maps to a fixed literal, and
 * any other number becomes "System error" followed by its decimal value.
 */
#include "platform/errors.h"

namespace qv::platform {

// Matches the exact code only and asks the system nothing, so a declared code with no case below,
// such as kErrorBadQuerySyntax (1615), gets the generic text from the default branch.
std::string StandardErrorText(ErrorCode code) {
  // Case labels must be distinct values; the constants of errors.h all differ, so each code
  // reaches exactly one text.
  switch (code) {
    case kSuccess: return "The operation completed successfully";
    case kErrorInvalidFunction: return "Incorrect function";
    case kErrorFileNotFound: return "The system cannot find the file specified";
    case kErrorPathNotFound: return "The system cannot find the path specified";
    case kErrorAccessDenied: return "Access is denied";
    case kErrorInvalidHandle: return "The handle is invalid";
    case kErrorNotEnoughMemory: return "Not enough storage is available to process this command";
    case kErrorBadFormat: return "An attempt was made to load a program with an incorrect format";
    case kErrorInvalidData: return "The data is invalid";
    case kErrorNotReady: return "The device is not ready";
    case kErrorWriteFault: return "The system cannot write to the specified device";
    case kErrorReadFault: return "The system cannot read from the specified device";
    case kErrorSharingViolation:
      return "The process cannot access the file because it is being used by another process";
    case kErrorLockViolation:
      return "The process cannot access the file because another process has locked a portion of the file";
    case kErrorHandleEof: return "Reached the end of the file";
    case kErrorHandleDiskFull: return "The disk is full";
    case kErrorNotSameDevice: return "The system cannot move the file to a different disk drive";
    case kErrorBadNetPath: return "The network path was not found";
    case kErrorNotSupported: return "The request is not supported";
    case kErrorFileExists: return "The file exists";
    case kErrorInvalidParameter: return "The parameter is incorrect";
    case kErrorDiskFull: return "There is not enough space on the disk";
    case kErrorInsufficientBuffer: return "The data area passed to a system call is too small";
    case kErrorInvalidName: return "The filename, directory name, or volume label syntax is incorrect";
    // Code 126, which AssemblyCache::Install also gives when the system has no assembly cache.
    case kErrorModNotFound: return "The specified module could not be found";
    case kErrorProcNotFound: return "The specified procedure could not be found";
    case kErrorDirNotEmpty: return "The directory is not empty";
    case kErrorBadPathName: return "The specified path is invalid";
    case kErrorAlreadyExists: return "Cannot create a file when that file already exists";
    // The %1 insert is returned as written, because nothing here puts a file name in its place.
    case kErrorBadExeFormat: return "%1 is not a valid Win32 application";
    case kErrorFilenameExcedRange: return "The filename or extension is too long";
    case kErrorMoreData: return "More data is available";
    case kErrorNoMoreItems: return "No more data is available";
    case kErrorDirectory: return "The directory name is invalid";
    case kErrorKeyDeleted: return "Illegal operation attempted on a registry key that has been marked for deletion";
    case kErrorCallNotImplemented: return "This function is not supported on this system";
    case kErrorNoAssociation: return "No application is associated with the specified file for this operation";
    case kErrorDependentServicesRunning:
      return "A stop control has been sent to a service that other running services are dependent on";
    case kErrorServiceAlreadyRunning: return "An instance of the service is already running";
    case kErrorServiceDisabled:
      // The two adjacent literals join into one string at compile time, leaving one blank between
      // "devices" and "associated".
      return "The service cannot be started, either because it is disabled or because it has no enabled devices "
             "associated with it";
    case kErrorServiceDoesNotExist: return "The specified service does not exist as an installed service";
    case kErrorServiceNotActive: return "The service has not been started";
    case kErrorServiceMarkedForDelete: return "The specified service has been marked for deletion";
    case kErrorServiceExists: return "The specified service already exists";
    case kErrorCancelled: return "The operation was canceled by the user";
    case kErrorRequestAborted: return "The request was aborted";
    case kErrorInvalidWindowHandle: return "Invalid window handle";
    case kErrorPrivilegeNotHeld: return "A required privilege is not held by the client";
    case kErrorLogonFailure: return "The user name or password is incorrect";
    // Code 1168, which the assembly cache gives for a reference that is not one of an assembly's
    // references.
    case kErrorNotFound: return "Element not found";
    // Builds the fallback text: std::to_string prints the unsigned code in decimal, so 1615 gives
    // "System error 1615" and 0xFFFFFFFF gives "System error 4294967295".
    default: {
      std::string text = "System error ";
      text += std::to_string(code);
      return text;
    }
  }
}

}  // namespace qv::platform
