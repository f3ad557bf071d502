/*
 * Turns the store's records into their packed file bytes and back, one field at a time at fixed
 * offsets. Numbers go through the 16-bit and 32-bit helpers and texts are copied at full field
 * width. An encoder and its decoder must keep the same offsets, or existing files would be
 * misread. Magic values are carried over unchecked, so comparing them is left to the caller.
 */
#include "docstore/records.h"

#include "docstore/private/bytes.h"

namespace docstore {

using core::get_u16;
using core::get_u32;
using core::put_u16;
using core::put_u32;
using detail::copy_bytes;

void encode_info_header(const InfoHeader& header, std::uint8_t out[kInfoHeaderBytes]) {
    copy_bytes(out, header.magic, 4);
    put_u32(out + 4, header.count);
}

InfoHeader decode_info_header(const std::uint8_t in[kInfoHeaderBytes]) {
    InfoHeader header;
    copy_bytes(header.magic, in, 4);
    header.count = get_u32(in + 4);
    return header;
}

// Each offset is the sum of the widths before it: 13 + 31 = 44, then 57, 70, and 72 after the two
// bytes of the hidden flag.
void encode_document_record(const DocumentRecord& record, std::uint8_t out[kDocumentRecordBytes]) {
    copy_bytes(out + 0, record.name, 13);
    copy_bytes(out + 13, record.title, 31);
    copy_bytes(out + 44, record.aux1, 13);
    copy_bytes(out + 57, record.aux2, 13);
    put_u16(out + 70, record.hidden == 1 ? 1 : 0);
    out[72] = record.level > 3 ? 3 : record.level;
    out[73] = 0;
    out[74] = record.mark;
}

// Flag and level come back raw: a level byte of 7 reads as 7 and becomes 3 only when encoded
// again.
DocumentRecord decode_document_record(const std::uint8_t in[kDocumentRecordBytes]) {
    DocumentRecord record;
    copy_bytes(record.name, in + 0, 13);
    record.name[12] = '\0';
    // No NUL is added to the title, which may fill all 31 bytes, so it must be read with a bound.
    copy_bytes(record.title, in + 13, 31);
    copy_bytes(record.aux1, in + 44, 13);
    copy_bytes(record.aux2, in + 57, 13);
    record.hidden = get_u16(in + 70);
    record.level = in[72];
    record.reserved = in[73];
    record.mark = in[74];
    return record;
}

void encode_address_record(const AddressRecord& record, std::uint8_t out[kAddressRecordBytes]) {
    copy_bytes(out + 0, record.document, 13);
    copy_bytes(out + 13, record.address, 13);
}

AddressRecord decode_address_record(const std::uint8_t in[kAddressRecordBytes]) {
    AddressRecord record;
    copy_bytes(record.document, in + 0, 13);
    copy_bytes(record.address, in + 13, 13);
    // Both names are forced to end within their 13 bytes, so a full field loses its last
    // character.
    record.document[12] = '\0';
    record.address[12] = '\0';
    return record;
}

// The fields follow without gaps: 2 + 21 = 23, + 31 = 54, + 64 = 118, + 9 = 127 bytes.
void encode_tool_menu_entry(const ToolMenuEntry& entry, std::uint8_t out[kToolMenuEntryBytes]) {
    put_u16(out + 0, entry.kind);
    copy_bytes(out + 2, entry.title, 21);
    copy_bytes(out + 23, entry.tool_name, 31);
    copy_bytes(out + 54, entry.module_path, 64);
    copy_bytes(out + 118, entry.label, 9);
}

ToolMenuEntry decode_tool_menu_entry(const std::uint8_t in[kToolMenuEntryBytes]) {
    ToolMenuEntry entry;
    entry.kind = get_u16(in + 0);
    // The four texts are taken as they stand, with no NUL put in, so a full field has no end mark.
    copy_bytes(entry.title, in + 2, 21);
    copy_bytes(entry.tool_name, in + 23, 31);
    copy_bytes(entry.module_path, in + 54, 64);
    copy_bytes(entry.label, in + 118, 9);
    return entry;
}

} // namespace docstore
