// The objects behind the wrappers: one application, its open workbooks, and
// views (sheets, ranges) on a workbook's cells.
#pragma once

#include <memory>
#include <vector>

#include "OleAuto.h"
#include "SpreadsheetFile.h"

namespace vel::office {

// The shared pointer lets sheet and range views hold the same cells and outlive this object.
class WorkbookObject : public IDispatch {
public:
    std::shared_ptr<Book> book = std::make_shared<Book>();
    CString fullName;
    bool closed = false;
};

class WorkbooksObject : public IDispatch {
public:
    // Gives up one reference per listed workbook, so each pointer put in books must bring a
    // reference of its own. A workbook also held elsewhere lives on.
    ~WorkbooksObject() override
    {
        for (auto* b : books)
            b->Release();
    }
    std::vector<WorkbookObject*> books;
};

class ApplicationObject : public IDispatch {
public:
    explicit ApplicationObject(bool wps);
    ~ApplicationObject() override;
    static void CountQuit();

    bool wps;
    bool visible = false;
    bool quit = false;
    WorkbooksObject* books = nullptr; // created on first use, owned
};

class WorksheetsObject : public IDispatch {
public:
    explicit WorksheetsObject(std::shared_ptr<Book> b) : book(std::move(b)) {}
    std::shared_ptr<Book> book;
};

class WorksheetObject : public IDispatch {
public:
    WorksheetObject(std::shared_ptr<Book> b, size_t i) : book(std::move(b)), index(i) {}
    // Looks the sheet up by its zero-based position on each call, because a stored pointer could
    // dangle once the list of sheets grows. An index past the end makes at() throw
    // std::out_of_range.
    Sheet& sheet() { return book->sheets.at(index); }
    std::shared_ptr<Book> book;
    size_t index;
};

class RangeObject : public IDispatch {
public:
    RangeObject(std::shared_ptr<Book> b, size_t i, long r1, long c1, long r2, long c2)
        : book(std::move(b)), index(i), row1(r1), col1(c1), row2(r2), col2(c2)
    {
    }
    Sheet& sheet() { return book->sheets.at(index); }
    std::shared_ptr<Book> book;
    size_t index;
    long row1, col1, row2, col2;
};

} // namespace vel::office
