/*
 * Maps each clause kind to its tab caption and back: clauseKindOf tries every kind in kClauseKinds
 * and compares captions exactly.
 */
#include "base/ClauseKind.h"

QString caption(ClauseKind kind) {
    switch (kind) {
    case ClauseKind::CopyVerification:
        return QStringLiteral("VIDIMACE");
    case ClauseKind::Legalization:
        return QStringLiteral("LEGALIZACE");
    case ClauseKind::Intention:
        return QStringLiteral("ZÁMĚR");
    case ClauseKind::Approval:
        return QStringLiteral("SCHVÁLENÍ");
    }
    // Reached only for a value outside the four enumerators.
    return QString();
}

std::optional<ClauseKind> clauseKindOf(const QString& text) {
    for (ClauseKind kind : kClauseKinds)
        if (caption(kind) == text)
            return kind;
    return std::nullopt;
}
