#include "uShellSeams.h"

#include <shellapi.h>

#include "settings/uOptions.h"
#include "uShellThumbnail.h"
#include "uViewerCommands.h"

TShellSeams& ShellSeams()
{
    static TShellSeams seams{nullptr,       &CopyToSystemClipboard, &SaveHomePosition, &MessageBoxW,
                             &ShellExecuteW, &SetTimer,              &MessageBoxW,      &CreateShellThumbnail};
    return seams;
}
