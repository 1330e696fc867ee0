#pragma once
// The record attached to every project-tree node, user channel-list row and event row. Rows and nodes own it
// through a shared pointer: copying a row shares the record, releasing the row releases it.
#include <QString>
#include <cstdint>

namespace scada {

struct TItemRec {
    int32_t Index = 0;
    int32_t IndexTree = 0;
    QString Name;
    QString Hint;
    bool Protect = false;
    int32_t StatIndex = 0;
    int32_t ImagIndex = 0;
    int32_t SelIndex = 0;
    bool ChenOK = false;
    QString TypeCh;
    QString Format;
    QString ValType;
    QString Ins;
    QString Mul;
    QString ServerName;
    QString PLCDamp;
    QString AdrDampPLC;
    QString AdrInDev;
    QString AdrDamp;
    int32_t AdrWord = 0;
    int32_t AdrBit = 0;
    QString TimeMin;
    QString TimeMax;
    int32_t Prior = 0;
    QString Funct;
    bool VisiOK = false;
    bool SaveOK = false;
    bool ComparOK = false;
    QString CompMax;
    QString CompMin;
    bool Modified = false;
    int32_t PLCN = 0;
    int32_t ListAdrWord = 0;
    int32_t ListAdrBit = 0;
    bool DiscretOK = false;
    int32_t IntIns = 0;
    int32_t IntMul = 0;
};

} // namespace scada
