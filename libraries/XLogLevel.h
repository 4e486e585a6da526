#pragma once

// Levels of the foundation's own logger, lowest (most detail) first. A message
// is written when its level reaches the logger's minimum and throws when it
// reaches the throw level, so the order of the values matters.
enum XLogLevel : int {
    kXLogProprietary = 0,
    kXLogVerbose = 1,
    kXLogDebug = 2,
    kXLogTime = 3,
    kXLogInfo = 4,
    kXLogProgress = 5,
    kXLogNote = 6,
    kXLogWarning = 7,
    kXLogError = 8,
    kXLogFatal = 9,
    kXLogNone = 10,
};
