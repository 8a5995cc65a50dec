#pragma once

#include <QString>

// The working folders of the CIOT side, in the base folder. Nothing here throws.

// The base folder (PastaBase) with a trailing "/".
QString PastaAplicacao();
// PastaAplicacao + "CIOT_XML/", created with its parents when missing; a folder that cannot
// be made is reported to nobody and the path is returned all the same.
QString PastaCiotXml();
// The same for "CIOT_LOG/".
QString PastaCiotLog();
// PastaAplicacao + "CIOT_PENDENTE/", the answers kept until a row holds them: not made here, as
// the user's own folder only (qxCiotRespostaGuardada).
QString PastaCiotPendente();
