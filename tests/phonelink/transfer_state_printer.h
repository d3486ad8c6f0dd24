/*
 * Lets GoogleTest print an item's state in words, with the fraction, failure code or message that
 * goes with it.
 */
#pragma once

#include "velmo/phonelink/transfer_model.h"

#include <ostream>

namespace velmo {

// Readable failures of tests that compare item states.
inline void PrintTo(const TransferModel::Item::State &state, std::ostream *os)
{
    // The kind is used as an index, so these names must follow the order of the enum; a new case
    // needs its name in the same place.
    static const char *const names[] = {
        "pending", "preparing", "hashing", "connecting", "uploading", "awaitingReceipt", "sent", "failed", "cancelled"};
    *os << names[int(state.kind)];
    if (state.kind == TransferModel::Item::State::Case::uploading)
        *os << ' ' << state.fraction;
    if (state.kind == TransferModel::Item::State::Case::failed)
        *os << ' ' << VelmoTransferContract::toText(state.failureCode).toStdString();
    if (state.isUnfinished())
        *os << " \"" << state.message.toStdString() << "\" receiptUnknown=" << state.receiptUnknown;
    if (state.receipt)
        *os << " \"" << state.receipt->message.toStdString() << '"';
}

} // namespace velmo
