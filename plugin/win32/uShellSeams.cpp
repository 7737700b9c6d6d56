/*
 * Builds the process's record of replaceable calls by position, so the initialisers must stay in
 * the field order of TShellSeams, where several fields share a type.
 */
#include "uShellSeams.h"

#include <shellapi.h>

#include "settings/uOptions.h"
#include "uShellThumbnail.h"
#include "uViewerCommands.h"
#include "uWindowDpi.h"

TShellSeams& ShellSeams()
{
    static TShellSeams seams{nullptr,       &CopyToSystemClipboard, &SaveHomePosition, &MessageBoxW,
                             &ShellExecuteW, &ShellExecuteW,         &SetTimer,         &MessageBoxW,
                             &CreateShellThumbnail, &WindowDPI};
    return seams;
}
