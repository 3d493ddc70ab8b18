/*
 * Locates, creates, checks and clears away the files and folders beside the module through which a
 * facade and its executor exchange requests and answers. Paths are worked out afresh from the
 * module's folder, so what the two processes share is the disk itself, guarded by one lock file
 * per identifier in Auditoria. An identifier is checked before it becomes part of a path. The
 * Make, Exist and Delete members turn a failure into false through the standard handler, while
 * RequireAppFolderClosed and RefuseForeignEntries let an error reach the caller. A facade calls
 * RefuseForeignEntries first, then MakeAuditor, since the lock it takes next lies in that folder.
 */
#include "interface/file_admin.h"

#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/handler.h"
#include "common/log.h"
#include "common/module_folder.h"
#include "common/routines.h"
#include "interface/config.h"
#include "interface/exchange.h"
#include "interface/identifier.h"
#include "platform/files.h"
#include "platform/module.h"
#include "platform/profile_section.h"

namespace dispensing {
namespace {

constexpr const char* kSended = "Enviados";
constexpr const char* kReceived = "Recibidos";
constexpr const char* kDelayed = "Retrasados";
constexpr const char* kAuditor = "Auditoria";
// CInterface::RunExecutor spells this name out again when it builds the command, so a change here
// must be made there too, or the check and the start would look at different files.
constexpr const char* kExecutor = "executor";

std::string Base() { return common::AddBackslash(platform::ModuleFolder()); }
std::string Title() { return platform::CurrentModule().title; }
// The closing slash lets callers append a file name directly: Folder(kSended) + "A1.xml" is
// Enviados/A1.xml beside the module.
std::string Folder(const char* name) { return Base() + name + "/"; }

// A traced member: IN and OUT lines with empty extra text.
template <class Body>
auto Traced(const char* name, Body&& body) {
  // Lives until the body has returned, so the lines the body writes fall between the IN and OUT
  // lines of the member.
  common::TraceScope trace(name);
  return body();
}

// The standard handler around a Boolean member: False when it failed.
template <class Body>
bool Handled(const char* logName, Body&& body) {
  // Set only when the body returns; an error leaves it false, so callers cannot tell "no" from
  // "could not find out".
  bool result = false;
  common::StandardHandler(logName, [&] { result = body(); });
  return result;
}

// Exchange folders hold identifiers and answers: their owner's alone.
constexpr mode_t kFolderMode = 0700;

// Another user's entry is never used, nor changed: only said.
void LogForeign(const std::string& logName, const std::string& path, uid_t owner) {
  common::objLog().Writeln(logName + ": " + path + " pertenece al usuario " + std::to_string(owner) + ": no se usa");
}

// Leaves a file or folder of the app folder to its owner, saying so in the
// message log when it had to be tightened or could not be.
void KeepToOwner(const std::string& logName, const std::string& path,
                 platform::Content content = platform::Content::Kept) {
  // An entry that was already closed is passed over in silence, so a normal start adds nothing to
  // the log.
  switch (platform::MakeOwnerOnly(path, content)) {
    case platform::OwnerOnly::Already: break;
    case platform::OwnerOnly::Tightened:
      common::objLog().Writeln(logName + ": permisos abiertos a otros usuarios, restringidos al propietario: " + path);
      break;
    case platform::OwnerOnly::TightenedInPlace:
      common::objLog().Writeln(logName + ": " + platform::kTightenedInPlaceText + path);
      break;
    case platform::OwnerOnly::Refused:
      // A refusal has two causes worth telling apart: the entry belongs to another user, or it is
      // ours and its permissions could not be changed. Neither raises an error here.
      if (const std::optional<uid_t> owner = platform::ForeignOwner(path)) LogForeign(logName, path, *owner);
      else common::objLog().Writeln(logName + ": no se pueden restringir los permisos al propietario: " + path);
      break;
  }
}

void KeepToOwnerIfThere(const std::string& logName, const std::string& path,
                        platform::Content content = platform::Content::Kept) {
  // Errors are dropped per entry, so one that cannot be examined does not keep
  // KeepAppFolderToOwner from the entries after it. The link test stands beside the other two so
  // that a link whose target is gone still counts as present.
  common::IgnoreErrors([&] {
    if (platform::FileExists(path) || platform::FolderExists(path) || platform::IsSymbolicLink(path))
      KeepToOwner(logName, path, content);
  });
}

// Makes sure one exchange folder is there and closed to others. The steps build on each other: a
// link is cleared first, then the owner is checked, then the folder is made if absent, and its
// permissions are looked at last, also when it existed before. Calling it again on a finished
// folder is harmless, which is why Exchange can call MakeAuditor more than once.
bool MakeFolder(const char* logName, const char* name) {
  return Handled(logName, [&] {
    // Without the closing slash that Folder() adds: with it, the system would resolve a link to
    // its target and the link itself could not be seen or removed.
    std::string path = Base() + name;
    // A link in a folder's place would send our files wherever it points:
    // the link goes, a folder of our own takes its place.
    if (platform::IsSymbolicLink(path)) {
      common::objLog().Writeln(std::string(logName) + ": se elimina el enlace simbólico " + path);
      platform::Kill(path);
    }
    // Another user's folder here would hand it every file written into it.
    platform::RefuseForeign(path, logName);
    if (!platform::FolderExists(path)) {
      try {
        platform::MkDir(path, kFolderMode);
      } catch (const platform::Error&) {
        // Facade and executor may both find the folder absent and both try to make it; the loser's
        // error is dropped if a real folder is there now. A link that turned up in the gap is not
        // accepted: the error goes on to the standard handler and the result is false.
        if (!platform::FolderExists(path) || platform::IsSymbolicLink(path)) throw;  // made by the other process meanwhile is fine
      }
    }
    KeepToOwner(logName, path);
    return true;
  });
}

bool Exists(const char* logName, const std::string& path) {
  return Handled(logName, [&] { return platform::FileExists(path); });
}

// Exactly Archive clears Hidden and ReadOnly, then the file goes. A link
// goes itself: its target is never touched.
void DeleteFile(const std::string& path) {
  if (!platform::IsSymbolicLink(path)) platform::SetAttr(path, platform::attr::kArchive);
  platform::Kill(path);
}

// Removes the .xml file of one identifier. True means that no error occurred, so a file that was
// not there also gives true; a malformed identifier gives false before a path is built from it.
// With `announce` the path is logged even if there turns out to be nothing to delete.
bool DeleteExchangeFile(const char* logName, const char* folder, const std::string& id, bool announce) {
  if (!IsValidIdentifier(id)) return false;
  return Handled(logName, [&] {
    std::string path = Folder(folder) + id + ".xml";
    if (announce) common::objLog().Writeln(std::string(logName) + ": Vamos a borrar el fichero de recibidos " + path);
    // A link is asked for separately, so that one pointing nowhere is removed too instead of
    // staying in the way of the next file of that name.
    if (platform::FileExists(path) || platform::IsSymbolicLink(path)) DeleteFile(path);
    return true;
  });
}

// Only a plain file of this user counts as an answer: a link or a file that
// someone else put there is no answer of ours.
bool IsOwnAnswer(const std::string& path) {
  const platform::Ownership found = platform::OwnershipOf(path);
  // A file that vanished since the caller's look is ordinary while another process works in the
  // folder, so it is not logged as discarded.
  if (found == platform::Ownership::Missing) return false;
  if (found == platform::Ownership::OwnFile) return true;
  common::objLog().Writeln("CFileAdmin.ExistResponseFile: se descarta " + path +
                           (found == platform::Ownership::SymbolicLink ? ": es un enlace simbólico"
                                                                       : ": no es un archivo propio"));
  return false;
}

}  // namespace

CFileAdmin::CFileAdmin() {
  common::TraceScope trace("CFileAdmin.Class_Initialize");
}

CFileAdmin::~CFileAdmin() {
  // An exception leaving a destructor would end the program, so a trace that cannot be written is
  // given up.
  common::IgnoreErrors([] {
    common::TraceScope trace("CFileAdmin.Class_Terminate");
  });
}

const platform::ClassInfo& CFileAdmin::Class() const {
  // Built once, on the first call, and shared by all objects. The strings are the names under
  // which members are published, so they must stay as they are even where the spelling is odd.
  // KeepAppFolderToOwner, RequireAppFolderClosed, RefuseForeignEntries and RemoveLeftovers are
  // left out of the table.
  static const auto info = platform::ClassInfo::Of<CFileAdmin>("CFileAdmin")
                               .Get("DefaultResponseFile", &CFileAdmin::DefaultResponseFile)
                               .Get("DefaultResponseArchive", &CFileAdmin::DefaultResponseArchive)
                               .Get("InternalResponseFile", &CFileAdmin::InternalResponseFile)
                               .Method("GetDllPath", &CFileAdmin::GetDllPath)
                               .Method("GetSendedPath", &CFileAdmin::GetSendedPath)
                               .Method("GetAuditorPath", &CFileAdmin::GetAuditorPath)
                               .Method("GetDelayedPath", &CFileAdmin::GetDelayedPath)
                               .Method("GetReceivedPath", &CFileAdmin::GetReceivedPath)
                               .Method("MakeSended", &CFileAdmin::MakeSended)
                               .Method("MakeReceived", &CFileAdmin::MakeReceived)
                               .Method("MakeDelayed", &CFileAdmin::MakeDelayed)
                               .Method("MakeAuditor", &CFileAdmin::MakeAuditor)
                               .Method("ExistExecutorFile", &CFileAdmin::ExistExecutorFile)
                               .Method("ExistIniFile", &CFileAdmin::ExistIniFile)
                               .Method("ExistDefaultResponseFile", &CFileAdmin::ExistDefaultResponseFile)
                               .Method("ExistDefaultResponseArchive", &CFileAdmin::ExistDefaultResponseArchive)
                               .Method("ExistResponseFile", &CFileAdmin::ExistResponseFile)
                               .Method("DeleteFromSended", &CFileAdmin::DeleteFromSended)
                               .Method("DeleteFromReceived", &CFileAdmin::DeleteFromReceived)
                               .Method("MoveToDelayed", &CFileAdmin::MoveToDelayed)
                               .Method("DeleteLogFileIfExcededSize", &CFileAdmin::DeleteLogFileIfExcededSize);
  return info;
}

// CInterface falls back to this file when a single request gets no answer, and to
// DefaultResponseArchive when a batch gets none; the names are close but the two are not
// interchangeable.
std::string CFileAdmin::DefaultResponseFile() const { return Base() + "defrespo.xml"; }
std::string CFileAdmin::DefaultResponseArchive() const { return Base() + "defaultResp.xml"; }
std::string CFileAdmin::InternalResponseFile() const { return Base() + "internal.xml"; }

std::string CFileAdmin::GetDllPath() {
  return Traced("CFileAdmin.GetDllPath", [] { return Base(); });
}
// Like its siblings, gives the path only: the folder may not exist until the matching Make member
// has run.
std::string CFileAdmin::GetSendedPath() {
  return Traced("CFileAdmin.GetSendedPath", [] { return Folder(kSended); });
}
std::string CFileAdmin::GetAuditorPath() {
  return Traced("CFileAdmin.GetAuditorPath", [] { return Folder(kAuditor); });
}
std::string CFileAdmin::GetDelayedPath() {
  return Traced("CFileAdmin.GetDelayedPath", [] { return Folder(kDelayed); });
}
std::string CFileAdmin::GetReceivedPath() {
  return Traced("CFileAdmin.GetReceivedPath", [] { return Folder(kReceived); });
}

bool CFileAdmin::MakeSended() {
  return Traced("CFileAdmin.MakeSended", [] { return MakeFolder("CFileAdmin.MakeSended", kSended); });
}
bool CFileAdmin::MakeReceived() {
  return Traced("CFileAdmin.MakeReceived", [] { return MakeFolder("CFileAdmin.MakeReceived", kReceived); });
}
bool CFileAdmin::MakeDelayed() {
  return Traced("CFileAdmin.MakeDelayed", [] { return MakeFolder("CFileAdmin.MakeDelayed", kDelayed); });
}
bool CFileAdmin::MakeAuditor() {
  return Traced("CFileAdmin.MakeAuditor", [] { return MakeFolder("CFileAdmin.MakeAuditor", kAuditor); });
}

bool CFileAdmin::ExistExecutorFile() {
  return Traced("CFileAdmin.ExistExecutorFile",
                [] { return Exists("CFileAdmin.ExistExecutorFile", Base() + kExecutor); });
}
bool CFileAdmin::ExistIniFile() {
  return Traced("CFileAdmin.ExistIniFile", [] { return Exists("CFileAdmin.ExistIniFile", Base() + Title() + ".ini"); });
}
bool CFileAdmin::ExistDefaultResponseFile() {
  return Traced("CFileAdmin.ExistDefaultResponse",
                [&] { return Exists("CFileAdmin.ExistDefaultResponseFile", DefaultResponseFile()); });
}
bool CFileAdmin::ExistDefaultResponseArchive() {
  return Traced("CFileAdmin.ExistDefaultResponseArchive",
                [&] { return Exists("CFileAdmin.ExistDefaultResponseArchive", DefaultResponseArchive()); });
}

// Tells whether an answer file of our own is there, by default in Recibidos. It says nothing about
// whether the answer is complete: the attributes are logged but do not decide the result, and
// WaitResponse reads them itself to look for the completion mark.
bool CFileAdmin::ExistResponseFile(const std::string& strIdPrescripcion, std::optional<FolderEnum> ResponseDir) {
  if (!IsValidIdentifier(strIdPrescripcion)) return false;
  return Handled("CFileAdmin.ExistResponseFile", [&] {
    std::string folder;
    switch (ResponseDir.value_or(fldReceived)) {
      case fldRoot: folder = Base(); break;
      case fldSended: folder = Folder(kSended); break;
      case fldReceived: folder = Folder(kReceived); break;
      // Other folder values, among them one for Retrasados if given, are not searched and count as
      // "not there".
      default: return false;
    }
    std::string path = folder + strIdPrescripcion + ".xml";
    if (!platform::FileExists(path) || !IsOwnAnswer(path)) return false;
    std::uint32_t attributes;
    // Caught here so that a file taken away between the two looks is a plain "no" and not an error
    // for the standard handler, which WaitResponse would otherwise meet while polling.
    try {
      attributes = platform::GetAttr(path);
    } catch (const platform::Error&) {
      return false;  // gone meanwhile: the other process deleted or moved it
    }
    common::objLog().Writeln("CFileAdmin.ExistResponseFile:(" + std::to_string(attributes) + ")");
    return true;
  });
}

bool CFileAdmin::DeleteFromSended(const std::string& strIdPrescripcion) {
  return Traced("CFileAdmin.DeleteFromSended", [&] {
    return DeleteExchangeFile("CFileAdmin.DeleteFromSended", kSended, strIdPrescripcion, false);
  });
}

// RunExecutor calls this under the identifier's lock before it starts the executor, so that an
// answer left from an earlier request is not taken for the new one.
bool CFileAdmin::DeleteFromReceived(const std::string& strIdPrescripcion) {
  return Traced("CFileAdmin.DeleteFromReceived", [&] {
    return DeleteExchangeFile("CFileAdmin.DeleteFromReceived", kReceived, strIdPrescripcion, true);
  });
}

// Copies the file into Retrasados and then removes the source. The title is used as it is, with no
// ".xml" added, and must itself pass the identifier check.
bool CFileAdmin::MoveToDelayed(const std::string& strFolder, const std::string& strFileTitle) {
  return Traced("CFileAdmin.MoveToDelayed", [&] {
    if (!IsValidIdentifier(strFileTitle)) return false;
    return Handled("CFileAdmin.MoveToDelayed", [&] {
      std::string source = common::AddBackslash(strFolder) + strFileTitle;
      std::string target = Folder(kDelayed) + strFileTitle;
      std::error_code ec;
      // When strFolder is Retrasados itself, source and target are one file, and the delete below
      // would destroy the only copy. If the comparison fails, for instance because the target does
      // not exist yet, the result is false and the move goes ahead.
      if (std::filesystem::equivalent(source, target, ec)) return true;  // already there: never delete it
      platform::FileCopy(source, target);
      // Deleted only after the copy has returned: an error raised by the copy skips this step and
      // leaves the source in place.
      if (platform::FileExists(source)) DeleteFile(source);
      return true;
    });
  });
}

void CFileAdmin::DeleteLogFileIfExcededSize() {
  common::IgnoreErrors([] {
    std::string path = Base() + Title() + ".log";
    if (platform::ForeignOwner(path)) return;
    // The limit itself already counts as too large: with a limit of 1000, a log of 999 bytes stays
    // and one of 1000 goes. The whole file is deleted, not shortened, and a limit of 0 deletes
    // even an empty log.
    if (platform::FileLen(path) >= objConfig().TamanioMaximoLog()) DeleteFile(path);
  });
}

namespace {

// The logs of the module that shares this folder.
constexpr const char* kInitiatorLogs[] = {"Initiator.log", "Initiator.txt"};

// The entries of the app folder a facade or sender uses.
std::vector<std::string> UsedEntries(const std::string& auditFile) {
  // Seven entries without an audit file: three named after the module's title and four folders. An
  // audit file adds itself and its section index, which makes nine.
  std::vector<std::string> entries;
  for (const char* extension : {".ini", ".log", ".txt"}) entries.push_back(Base() + Title() + extension);
  for (const char* folder : {kSended, kReceived, kDelayed, kAuditor}) entries.push_back(Base() + folder);
  if (!auditFile.empty()) {
    entries.push_back(auditFile);
    entries.push_back(platform::SectionIndexFile(auditFile));
  }
  return entries;
}

}  // namespace

// Files made before they were owner-only, or opened up since, are closed
// before anything is written into them, not only when they are made.
void CFileAdmin::KeepAppFolderToOwner(const std::string& auditFile) {
  const std::string logName = "CFileAdmin.KeepAppFolderToOwner";
  std::vector<std::string> entries = UsedEntries(auditFile);
  // Added here and not in UsedEntries, so these logs are tightened when possible but an owner
  // other than us does not make RefuseForeignEntries refuse the exchange.
  for (const char* log : kInitiatorLogs) entries.push_back(Base() + log);
  const std::string index = auditFile.empty() ? std::string() : platform::SectionIndexFile(auditFile);
  for (const std::string& path : entries)
    // What the index says is only believed once no one else could have
    // written it: its next writer rebuilds it from the audit file.
    KeepToOwnerIfThere(logName, path, path == index ? platform::Content::Dropped : platform::Content::Kept);
}

void CFileAdmin::RequireAppFolderClosed(const std::string& source) {
  if (const std::optional<unsigned> closed = common::RequireModuleFolderClosed(source))
    common::objLog().Writeln(source + ": " + platform::FolderClosedText(platform::ModuleFolder(), *closed));
}

void CFileAdmin::RefuseForeignEntries(const std::string& auditFile, const std::string& source) {
  // The folder comes before its entries: while others can write in it, they could replace an entry
  // right after it was checked.
  RequireAppFolderClosed(source);
  for (const std::string& path : UsedEntries(auditFile)) platform::RefuseForeign(path, source);
}

namespace {

constexpr std::string_view kLockSuffix = ".lock";

// ".<identifier>.lock", an exchange's lock file: the identifier, else "".
std::string LockedIdentifier(const std::string& name) {
  // The shortest name accepted has 7 characters, one of them the identifier. The length test comes
  // first because it also keeps front() off an empty name and the subtraction below from wrapping
  // around: ".lock" has 5 characters, and 5 - 1 - 5 would be a huge unsigned number. For
  // ".A1.lock", 8 - 1 - 5 leaves the 2 characters "A1".
  if (name.size() <= 1 + kLockSuffix.size() || name.front() != '.' || !name.ends_with(kLockSuffix)) return {};
  std::string id = name.substr(1, name.size() - 1 - kLockSuffix.size());
  return IsValidIdentifier(id) ? id : std::string();
}

// The exchanged files of `folder` whose identifier no live exchange holds.
void RemoveOrphans(const char* folder, const std::string& what, std::vector<std::string>& removed) {
  const std::string place = Base() + folder;
  if (!platform::FolderExists(place) || platform::ForeignOwner(place)) return;
  for (const std::string& name : platform::FolderEntries(place)) {
    if (!name.ends_with(".xml")) continue;
    // Drops the 4 characters of ".xml", so "A1.xml" is tried under the lock of "A1", the same lock
    // file an exchange of A1 takes.
    const std::string id = name.substr(0, name.size() - 4);
    if (!IsValidIdentifier(id)) continue;
    const std::string path = place + "/" + name;
    // Under the identifier's lock: no exchange of it can begin meanwhile.
    if (platform::RemoveUnderFreeLock(ExchangeLockFile(id), path)) removed.push_back(what + path);
  }
}

}  // namespace

// Clears what ended processes left behind, in three steps: temporary files, lock files nobody
// holds, then exchanged files without a live exchange. Messages are gathered and written only at
// the end, because writing to the log earlier could itself sweep the temporaries unreported. Since
// that loop stands outside IgnoreErrors, an error halfway still leaves a record of what was
// already removed.
void CFileAdmin::RemoveLeftovers(Side side) {
  const std::string logName = "CFileAdmin.RemoveLeftovers";
  std::vector<std::string> removed;
  common::IgnoreErrors([&] {
    // Temporary files first, before any write of this process would sweep
    // them without a word.
    auto sweep = [&](const std::string& folder, platform::Sweep when) {
      if (platform::ForeignOwner(folder)) return;
      for (const std::string& path : platform::RemoveAbandonedTemporaries(folder, when))
        removed.push_back("se elimina el archivo temporal abandonado " + path);
    };
    for (const std::string& folder : {Base(), Base() + kAuditor}) sweep(folder, platform::Sweep::Always);
    // Each side sweeps the exchange folders it writes into: the facade Enviados, the other side
    // Recibidos and Retrasados.
    const std::vector<const char*> written =
        side == Side::Facade ? std::vector<const char*>{kSended} : std::vector<const char*>{kReceived, kDelayed};
    for (const char* folder : written) sweep(Base() + folder, platform::Sweep::FirstInProcess);
    const std::string auditor = Base() + kAuditor;
    // Leaves only the lambda: the messages gathered so far are still logged. The orphans are
    // skipped as well, since the locks they have to be removed under lie in this folder.
    if (!platform::FolderExists(auditor) || platform::ForeignOwner(auditor)) return;
    for (const std::string& name : platform::FolderEntries(auditor)) {
      // Auditoria also holds other files; only names of the form of an exchange lock are
      // considered for removal.
      if (LockedIdentifier(name).empty()) continue;
      const std::string path = auditor + "/" + name;
      if (const std::optional<uid_t> owner = platform::ForeignOwner(path))
        removed.push_back(path + " pertenece al usuario " + std::to_string(*owner) + ": no se usa");
      else if (platform::RemoveAbandonedLockFile(path))
        removed.push_back("se elimina el archivo de bloqueo abandonado " + path);
    }
    const CConfig& config = objConfig();
    // Orphans go only where the settings say that such files are deleted after an exchange anyway;
    // with 0 they are meant to be kept, and age or a missing partner is no reason to remove them.
    if (config.EliminarXMLRespuesta() != 0) RemoveOrphans(kReceived, "se elimina la respuesta huérfana ", removed);
    if (config.EliminarXMLPeticion() != 0) RemoveOrphans(kSended, "se elimina la petición huérfana ", removed);
  });
  for (const std::string& line : removed) common::objLog().Writeln(logName + ": " + line);
}

}  // namespace dispensing
