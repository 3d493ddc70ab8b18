// Where every file of the dispensing exchange lives: the four exchange folders
// and the fixed files beside the module. Keeps no state; every path is derived
// afresh from the module's folder.
//
// Completion mark: an answer file in Recibidos/ is complete once its
// attributes are exactly Hidden. Every delete first sets exactly Archive.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/automation.h"

namespace dispensing {

enum FolderEnum : std::int32_t { fldRoot = 1, fldSended = 2, fldReceived = 3 };

class CFileAdmin : public platform::Object {
 public:
  CFileAdmin();
  ~CFileAdmin() override;
  const platform::ClassInfo& Class() const override;

  std::string DefaultResponseFile() const;     // base + "defrespo.xml"
  std::string DefaultResponseArchive() const;  // base + "defaultResp.xml"
  std::string InternalResponseFile() const;    // base + "internal.xml"

  std::string GetDllPath();  // the module's folder, ending in exactly one "/"
  std::string GetSendedPath();
  std::string GetAuditorPath();
  std::string GetDelayedPath();
  std::string GetReceivedPath();

  // Create the folder when it is missing; True also when it was there.
  bool MakeSended();
  bool MakeReceived();
  bool MakeDelayed();
  bool MakeAuditor();

  bool ExistExecutorFile();
  bool ExistIniFile();
  bool ExistDefaultResponseFile();
  bool ExistDefaultResponseArchive();
  // Whether <folder>/<id>.xml exists (default folder Recibidos/); logs its attributes.
  bool ExistResponseFile(const std::string& strIdPrescripcion, std::optional<FolderEnum> ResponseDir = std::nullopt);

  // True also when there is nothing to delete.
  bool DeleteFromSended(const std::string& strIdPrescripcion);
  bool DeleteFromReceived(const std::string& strIdPrescripcion);
  // Moves strFolder/strFileTitle into Retrasados/ (which must exist), replacing a file of that name.
  bool MoveToDelayed(const std::string& strFolder, const std::string& strFileTitle);

  // Deletes the message log once it has reached TamanioMaximoLog of the
  // thread's configuration (never another user's). Never reports anything.
  void DeleteLogFileIfExcededSize();

  // What a facade or sender does as it starts, never reporting a failure:
  //
  // Leaves the app folder's settings, logs, exchange folders, `auditFile`
  // and its index to their owner (platform::MakeOwnerOnly: a file open to
  // others is replaced, the index by an empty one that its next writer
  // rebuilds), saying so in the message log, which also names every entry
  // of another user found ("pertenece al usuario N").
  void KeepAppFolderToOwner(const std::string& auditFile);
  // Removes, with a line in the message log each, what killed processes left
  // behind: temporary files of stopped writers, lock files of exchanges
  // nobody holds any more, and, where the settings delete exchanged files,
  // the answers (EliminarXMLRespuesta) and requests (EliminarXMLPeticion) of
  // identifiers no live exchange holds. The app folder and Auditoria/ are
  // swept at every start; of the exchange folders, those that `side` writes
  // into (the facade's Enviados/, the sender's Recibidos/ and Retrasados/),
  // which may hold every exchange ever made, once per process. Static, so
  // that no trace line of an object of its own comes first: a write into a
  // folder that this process has not yet swept would sweep it without a word.
  enum class Side { Facade, Sender };
  static void RemoveLeftovers(Side side);

  // The app folder is used only when no one else can write it
  // (platform::RequireFolderClosedToOthers): one of this user's found open is
  // closed, with a line in the message log; one that stays open raises 70
  // from `source`, naming the folder and its mode, and turns the thread's
  // logs off, since they too would be written there. Static, like
  // RemoveLeftovers: it comes before anything is written.
  static void RequireAppFolderClosed(const std::string& source);

  // Raises 70 from `source` when the app folder is open to others (above),
  // or naming the entry and its owner when the settings, a log, an exchange
  // folder, `auditFile` or its index belongs to another user: what another
  // user put there is never used.
  void RefuseForeignEntries(const std::string& auditFile, const std::string& source);

  // Every member taking an identifier or file title refuses one that fails
  // IsValidIdentifier: result False, no file touched, nothing logged.
};

}  // namespace dispensing
