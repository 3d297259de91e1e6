#pragma once
// The files attached to a job point: its photo (job folder, point name, ".jpg") and its voice
// note (the pattern of text 24439 with the point name, in the job folder). Every path to them
// is made here, so the photo tool, the voice notes, deleting and renaming all agree.
//
// A point name may hold characters a file name cannot (with letter names on, "a/b" or
// "..\x" are names like any other). Such characters (\ / : * ? " < > | % and control
// characters), and the names "." and "..", are written as '%' and two hex digits, so no two
// names share a file and ordinary names keep the file names they always had. The result always lies directly inside the job folder.

#include "platform/framework/values/CString.h"

namespace tw::jobdata {

enum class Attachment { Photo, VoiceNote };

// The file-name form of a point name (see above) and back.
CString EncodePointFileName(const CString& pointName);
CString DecodePointFileName(const CString& fileName);

// The controller path of a point's attachment; false (and out empty) when the job folder or
// the name is empty or the path would not lie inside the job folder.
bool AttachmentPath(const CString& jobFolder, const CString& pointName, Attachment kind, CString& out);

// Deletes both attachments of a point when they exist.
void DeleteAttachments(const CString& jobFolder, const CString& pointName);

// Moves both attachments from the old name to the new one. Nothing is moved, and the answer
// is false, when a file already has the new name; a photo moved before a failed voice-note
// move is moved back.
bool RenameAttachments(const CString& jobFolder, const CString& oldName, const CString& newName);

// Whether an attachment of the new name exists (a rename would overwrite it).
bool AttachmentsInTheWay(const CString& jobFolder, const CString& newName);

}  // namespace tw::jobdata
