#!/usr/bin/env python3
"""Writes the shipped print templates (client/Report/*.grf).

The captions come from the report catalogue seed (shared/db/schema/SchemaData.cpp)
and the columns of each print table from the print store
(shared/db/PrintDBAdapter.cpp), so a template never names a column its table
lacks. Run from the source root after changing either; the output is kept in
the tree.
"""
import json
import os
import re
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
OUT = os.path.join(ROOT, 'client', 'Report')


def read(path):
    with open(os.path.join(ROOT, path), encoding='utf-8') as f:
        return f.read()


def print_tables():
    src = read('shared/db/PrintDBAdapter.cpp')
    consts = {}
    for m in re.finditer(r'const wchar_t\* const (k\w+) =\s*((?:L"[^"]*"\s*)+);', src):
        consts[m.group(1)] = ''.join(re.findall(r'L"([^"]*)"', m.group(2)))
    tables = {}
    block = src[src.index('kTableSpecs[] = {'):]
    block = block[:block.index('\n};')]
    for m in re.finditer(r'\{L"(\w+)",\s*((?:L"[^"]*"\s*)+|k\w+)\}', block):
        spec = consts[m.group(2)] if m.group(2).startswith('k') else ''.join(re.findall(r'L"([^"]*)"', m.group(2)))
        cols = []
        for entry in spec.split(','):
            name = entry.split(' ')[0]
            r = re.match(r'(\D+?)(\d+)\.\.(\d+)$', name)
            if r:
                cols += ['%s%d' % (r.group(1), i) for i in range(int(r.group(2)), int(r.group(3)) + 1)]
            else:
                cols.append(name)
        tables[m.group(1)] = cols
    return tables


def catalogue():
    src = read('shared/db/schema/SchemaData.cpp')
    cat = {}
    for m in re.finditer(r"INSERT INTO T_RptDefine\(RptTName,RptColName,RptColCode,RptColValType\) VALUES "
                         r"\('(\w+)','([^']*)','(\w+)','([^']*)'\)", src):
        cat.setdefault(m.group(1), []).append((m.group(3), m.group(2), m.group(4)))
    reports = re.findall(r"INSERT INTO T_RptList\(FuncName,RptName,RptTName,RptSetVal\) VALUES \('(\w+)','([^']*)','(\w+)'", src)
    return cat, reports


TABLES = print_tables()
CAT, REPORTS = catalogue()
# Print tables that the catalogue does not describe: their own headings.
OWN = {
    'R_DAYSALERPT': [('TypeName', '类别', '字符'), ('CashAmount', '现金', '金额'), ('POSAmount', '刷卡', '金额'),
                     ('TotalAmount', '合计', '金额'), ('CashTotal', '现金合计', '金额'), ('POSTotal', '刷卡合计', '金额'),
                     ('RptDateStart', '开始日期', '字符'), ('RptDate', '截止日期', '字符'),
                     ('ShopName', '店铺', '字符'), ('UserName', '制表人', '字符')],
    'B_STOCKCHANGE': [('ChangeDate', '日期', '字符'), ('ChangeType', '类型', '字符'), ('CustName', '往来单位', '字符'),
                      ('BillCode', '单号', '字符'), ('ProdName', '货品名称', '字符'), ('ProdCode', '货品条码', '字符'),
                      ('UnitName', '单位', '字符'), ('OutCount', '出库数量', '数量'), ('InCount', '入库数量', '数量'),
                      ('ProdPrice', '价格', '金额'), ('Remark', '备注', '字符'), ('UserName', '经办人', '字符')]
                     + [('SKUVal%d' % i, '属性%d' % (i + 1), '字符') for i in range(8)],
}


def columns_of(table):
    have = set(c.lower() for c in TABLES[table])
    rows = CAT.get(table) or OWN[table]
    out, seen = [], set()
    for code, caption, kind in rows:
        if code.lower() in have and code not in seen:
            seen.add(code)
            out.append((code, caption, kind))
    return out


def caption(table, code):
    for c, cap, _ in columns_of(table):
        if c == code:
            return cap
    raise KeyError('%s.%s' % (table, code))


def ftype(kind):
    return {'数值': 3, '数量': 3, '金额': 4}.get(kind, 1)


def font(size=9, bold=False):
    f = {'size': size}
    if bold:
        f['bold'] = True
    return f


def text(x, y, w, h, t, size=9, bold=False, align='left', name=None):
    it = {'kind': 'text', 'x': x, 'y': y, 'w': w, 'h': h, 'text': t, 'font': font(size, bold)}
    if align != 'left':
        it['align'] = align
    if name:
        it['name'] = name
    return it


def field(x, y, w, h, f, prefix='', fmt='', size=9, bold=False, align='left'):
    it = {'kind': 'field', 'x': x, 'y': y, 'w': w, 'h': h, 'field': f, 'font': font(size, bold)}
    if prefix:
        it['text'] = prefix
    if fmt:
        it['format'] = fmt
    if align != 'left':
        it['align'] = align
    return it


def sumitem(x, y, w, h, f, prefix, fmt='0.00', size=9, bold=True, align='left'):
    it = field(x, y, w, h, f, prefix, fmt, size, bold, align)
    it['kind'] = 'sum'
    return it


def line(x, y, w, h=0, width=0.2):
    return {'kind': 'line', 'x': x, 'y': y, 'w': w, 'h': h, 'lineWidth': width}


def page_number(w):
    return {'kind': 'pageNumber', 'x': 0, 'y': 1, 'w': w, 'h': 5, 'text': '第{page}页/共{pages}页',
            'align': 'center', 'font': font(8)}


def paper_name(width, height, grow):
    if (width, height) == (210, 297):
        return 'A4'
    return '%gmm' % width if grow else '%gx%gmm' % (width, height)


def template(title, table, width=210, height=297, orientation=1, margins=10, grow=False):
    return {'format': 'brenmora-report', 'version': 1, 'title': title,
            'page': {'paper': paper_name(width, height, grow), 'width': width, 'height': height,
                     'orientation': orientation,
                     'margins': {'left': margins, 'top': margins, 'right': margins, 'bottom': margins},
                     **({'growHeight': True} if grow else {})},
            'fields': [{'name': c, 'type': ftype(k)} for c, _, k in columns_of(table)] if table else [],
            'bands': {}}


def grid(table, cols, row=6.5):
    out = []
    for code, width, *rest in cols:
        c = {'name': caption(table, code), 'title': caption(table, code), 'field': code, 'width': width}
        kind = dict((a, b) for a, _, b in [(x[0], x[1], x[2]) for x in columns_of(table)])[code]
        if ftype(kind) != 1:
            c['align'] = 'right'
            c['format'] = rest[0] if rest else '0.##'
        elif rest:
            c['align'] = rest[0]
        out.append(c)
    return {'titleHeight': 7, 'rowHeight': row, 'border': True, 'showTitle': True, 'font': font(9),
            'titleFont': font(9, True), 'columns': out}


def content_width(t):
    p = t['page']
    w = p['height'] if p['orientation'] == 2 else p['width']
    return w - p['margins']['left'] - p['margins']['right']


def shop_header(t, title, y=0):
    w = content_width(t)
    return [text(0, y, w, 9, '', 16, True, 'center', 'SBCompName'),
            text(0, y + 9, w, 8, title, 14, True, 'center')]


def head_fields(table, codes, w, y, per_row=3, h=6):
    items = []
    cw = w / per_row
    for i, code in enumerate(codes):
        r, c = divmod(i, per_row)
        items.append(field(c * cw, y + r * h, cw - 2, h, code, caption(table, code) + '：'))
    rows = (len(codes) + per_row - 1) // per_row
    return items, y + rows * h


def bill(name, table, head, cols, totals, footer_codes, title=None):
    t = template(name, table)
    w = content_width(t)
    items = shop_header(t, title or name)
    more, y = head_fields(table, head, w, 19)
    items += more
    t['bands']['reportHeader'] = {'height': y + 2, 'items': items}
    t['grid'] = grid(table, cols)
    # The line total, then the bill's figures two to a row on the right.
    foot = [sumitem(0, 1, w / 2, 6, totals[0], '合计：')]
    for i, code in enumerate(totals[1:]):
        r, c = divmod(i, 2)
        foot.append(field(w / 2 + c * w / 4, 1 + r * 6, w / 4, 6, code, caption(table, code) + '：', '0.00'))
    fy = 2 + 6 * max(1, (len(totals) - 1 + 1) // 2)
    more, fy = head_fields(table, footer_codes, w, fy)
    foot += more
    foot.append(text(0, fy, w / 2, 6, '', 9, False, 'left', 'SBAddress'))
    foot.append(text(w / 2, fy, w / 4, 6, '', 9, False, 'left', 'SBTel'))
    foot.append(text(w * 3 / 4, fy, w / 4, 6, '', 9, False, 'left', 'SBContact'))
    t['bands']['reportFooter'] = {'height': fy + 7, 'items': foot}
    t['bands']['pageFooter'] = {'height': 7, 'items': [page_number(w)]}
    return t


def listing(name, table, cols, head=(), sums=(), orientation=1, title=None):
    t = template(name, table, orientation=orientation)
    w = content_width(t)
    items = shop_header(t, title or name)
    more, y = head_fields(table, list(head), w, 19)
    t['bands']['reportHeader'] = {'height': y + 2, 'items': items + more}
    t['grid'] = grid(table, cols)
    if sums:
        foot, x = [], 0
        for code in sums:
            foot.append(sumitem(x, 1, w / max(3, len(sums)), 6, code, caption(table, code) + '合计：'))
            x += w / max(3, len(sums))
        t['bands']['reportFooter'] = {'height': 8, 'items': foot}
    t['bands']['pageFooter'] = {'height': 7, 'items': [page_number(w)]}
    return t


TICKET_W = 54  # 58 mm paper less 2 mm margins


def ticket(name, table, title, head, detail, totals, columns_title=None):
    """A 58 mm ticket: shop name, head lines, one or two lines per record, totals, shop footer."""
    t = template(name, table, 58, 200, margins=2, grow=True)
    w = TICKET_W
    items = [{'kind': 'picture', 'name': 'PB_STORELOGO', 'x': 0, 'y': 0, 'w': 10, 'h': 10}]
    items += [text(0, 0, w, 6, '', 11, True, 'center', 'SBCompName'), text(0, 6, w, 5, title, 9, False, 'center')]
    y = 11
    for code in head:
        items.append(field(0, y, w, 4.5, code, caption(table, code) + '：', size=8))
        y += 4.5
    items.append(line(0, y + 1, w))
    y += 2
    if columns_title:
        x = 0
        for label, width, align in columns_title:
            items.append(text(x, y, width, 4.5, label, 8, False, align))
            x += width
        y += 4.5
    t['bands']['reportHeader'] = {'height': y, 'items': items}
    d, dy = [], 0
    for row in detail:
        x = 0
        for code, width, align, fmt in row:
            d.append(field(x, dy, width, 4.5, code, '', fmt, 8, False, align))
            x += width
        dy += 4.5
    t['bands']['detail'] = {'height': dy, 'items': d}
    f, fy = [line(0, 0.5, w)], 1.5
    for kind, code in totals:
        label = caption(table, code) + '：'
        if kind == 'sum':
            f.append(sumitem(0, fy, w, 4.5, code, label, size=8, bold=False))
        else:
            f.append(field(0, fy, w, 4.5, code, label, '0.00' if ftype(dict((c, k) for c, _, k in columns_of(table))[code]) != 1 else '', 8))
        fy += 4.5
    f.append(line(0, fy + 0.5, w))
    fy += 1.5
    for nm in ('SBAddress', 'SBTel', 'SBContact'):
        f.append(text(0, fy, w, 4.5, '', 8, False, 'left', nm))
        fy += 4.5
    f.append(text(0, fy, w, 4.5, '', 8, False, 'center', 'SBBRM'))
    f.append(text(0, fy + 4.5, w, 4.5, '', 8, False, 'center', 'SBBRMWeb'))
    t['bands']['reportFooter'] = {'height': fy + 9, 'items': f}
    return t


def sale_ticket(name, title):
    return ticket(name, 'B_SALEBILL', title, ['BillCode', 'BillDate', 'CompanyName', 'UserName'],
                  [[('SaleContent', 54, 'left', '')],
                   [('SaleShowCount', 14, 'right', '0.##'), ('ShowUnitName', 8, 'left', ''),
                    ('SaleDiscountPrice', 14, 'right', '0.00'), ('SaleAmount', 18, 'right', '0.00')]],
                  [('sum', 'SaleAmount'), ('field', 'DiscountAmount'), ('field', 'GetAmount'),
                   ('field', 'PaymentType'), ('field', 'VipCard')],
                  [('数量', 22, 'right'), ('单价', 14, 'right'), ('金额', 18, 'right')])


def vip_ticket(name):
    return ticket(name, 'R_VIPCARDCONSUME', name, ['CardNo', 'CardName', 'CustName', 'OptDate', 'UserName'],
                  [[('ShopName', 54, 'left', '')],
                   [('AddAmount', 18, 'right', '0.00'), ('FreeAmount', 18, 'right', '0.00'),
                    ('GetAmount', 18, 'right', '0.00')]],
                  [('field', 'SumAddAmount'), ('field', 'SumUseAmount'), ('field', 'SumLeaveAmount'),
                   ('field', 'CardEndDate'), ('field', 'Remark')],
                  [('充值', 18, 'right'), ('赠送', 18, 'right'), ('收款', 18, 'right')])


def waybill(name):
    t = template(name, 'R_EXPRESSBILL', 230, 127, orientation=1, margins=5)
    w = content_width(t)
    items = [text(0, 0, w, 8, name, 14, True, 'center'), {'kind': 'rect', 'x': 0, 'y': 9, 'w': w / 2 - 2, 'h': 70,
                                                         'lineWidth': 0.3},
             {'kind': 'rect', 'x': w / 2, 'y': 9, 'w': w / 2, 'h': 70, 'lineWidth': 0.3},
             text(2, 10, 60, 6, '寄件人', 10, True), text(w / 2 + 2, 10, 60, 6, '收件人', 10, True)]
    left = ['SenderName', 'SenderCompName', 'SenderAddr', 'SenderTel', 'SenderSign', 'SendDate']
    right = ['RecName', 'RecCompName', 'RecAddr', 'RecTel']
    for i, code in enumerate(left):
        items.append(field(2, 18 + i * 10, w / 2 - 6, 9, code, caption('R_EXPRESSBILL', code) + '：'))
    for i, code in enumerate(right):
        items.append(field(w / 2 + 2, 18 + i * 10, w / 2 - 4, 9, code, caption('R_EXPRESSBILL', code) + '：'))
    for i, code in enumerate(['ProdName', 'ProdCount', 'ProdWeight', 'Remark']):
        items.append(field(i * w / 4, 82, w / 4 - 2, 8, code, caption('R_EXPRESSBILL', code) + '：', size=8))
    t['bands']['detail'] = {'height': 117, 'items': items}
    return t


def label():
    t = template('货品条码打印', 'R_BARCODE', 50, 30, margins=1.5)
    t['bands']['detail'] = {'height': 27, 'items': [
        field(0, 0, 47, 4.5, 'ProdName', '', '', 8, True),
        field(0, 4.5, 26, 4, 'SKUVal', '', '', 7),
        field(26, 4.5, 21, 4, 'SalePrice', '￥', '0.00', 8, True, 'right'),
        {'kind': 'barcode', 'x': 0, 'y': 9, 'w': 47, 'h': 17, 'field': 'ProdCode', 'symbology': 'code128',
         'showCode': True, 'font': font(7)}]}
    return t


def drawer():
    t = template('打开钱箱POS58', 'B_SALEBILL', 58, 20, margins=2, grow=True)
    t['fields'] = [{'name': 'BillCode', 'type': 1}]
    t['bands']['reportHeader'] = {'height': 0, 'items': [
        {'kind': 'drawer', 'x': 0, 'y': 0, 'w': 0, 'h': 0, 'pin': 0, 'on': 25, 'off': 250}]}
    return t


def receipt():
    t = template('收款收据', 'R_RECBILL', 210, 140, orientation=1, margins=10)
    w = content_width(t)
    items = shop_header(t, '收款收据')
    more, y = head_fields('R_RECBILL', ['BillCode', 'BillDate', 'CustName'], w, 20)
    items += more
    items.append({'kind': 'rect', 'x': 0, 'y': y + 2, 'w': w, 'h': 36, 'lineWidth': 0.3})
    items.append(field(3, y + 4, w - 6, 8, 'RecText', caption('R_RECBILL', 'RecText') + '：'))
    items.append(field(3, y + 13, w - 6, 8, 'RecAmountBig', caption('R_RECBILL', 'RecAmountBig') + '：'))
    items.append(field(3, y + 22, w / 2, 8, 'RecAmount', caption('R_RECBILL', 'RecAmount') + '：￥'))
    items.append(field(3, y + 30, w - 6, 7, 'Remark', caption('R_RECBILL', 'Remark') + '：'))
    items.append(field(w * 2 / 3, y + 40, w / 3, 7, 'UserName', caption('R_RECBILL', 'UserName') + '：'))
    items.append(text(0, y + 40, w * 2 / 3, 7, '', 9, False, 'left', 'SBTel'))
    t['bands']['detail'] = {'height': y + 48, 'items': items}
    return t


def day_report():
    t = listing('日营业报表', 'R_DAYSALERPT',
                [('TypeName', 50), ('CashAmount', 30), ('POSAmount', 30), ('TotalAmount', 35)],
                head=['ShopName', 'RptDateStart', 'RptDate', 'UserName'])
    # The totals come as columns of every row.
    w = content_width(t)
    t['bands']['reportFooter'] = {'height': 8, 'items': [
        field(0, 1, w / 2, 6, 'CashTotal', '现金合计：', bold=True), field(w / 2, 1, w / 2, 6, 'POSTotal', '刷卡合计：', bold=True)]}
    for f in t['fields']:
        if f['name'] in ('CashAmount', 'POSAmount', 'TotalAmount'):
            f['type'] = 1  # texts made by the report itself
    for c in t['grid']['columns']:
        c.pop('format', None)
    return t


def build():
    sale_cols = [('IndexNo', 10), ('ProdCode', 28), ('SaleContent', 48), ('ShowUnitName', 18),
                 ('SaleShowCount', 18, '0.##'), ('SaleDiscountPrice', 20, '0.00'), ('SaleAmount', 24, '0.00'),
                 ('ItemRemark', 24)]
    pur_cols = [('IndexNo', 10), ('ProdCode', 28), ('ProdName', 48), ('ShowUnitName', 18),
                ('ProdShowCount', 18, '0.##'), ('ProdDiscountPrice', 20, '0.00'), ('ProdAmount', 24, '0.00'),
                ('ItemRemark', 24)]
    sale_head = ['CompanyName', 'BillCode', 'BillDate', 'CompanyTel', 'SendAddr', 'PaymentType']
    out = {
        '销售单': bill('销售单', 'B_SALEBILL', sale_head, sale_cols,
                    ['SaleAmount', 'BillAmount', 'DiscountAmount', 'GetAmount', 'CompanyOweAmount'],
                    ['Remark', 'UserName', 'LogisticsName']),
        '报价单': bill('报价单', 'B_SALEBILL', ['CompanyName', 'BillCode', 'BillDate', 'CompanyTel', 'CompanyAddr'],
                    sale_cols, ['SaleAmount', 'BillAmount', 'DiscountAmount'], ['Remark', 'UserName']),
        '销售订单': bill('销售订单', 'B_SALEBILL', sale_head, sale_cols,
                     ['SaleAmount', 'BillAmount', 'DiscountAmount', 'GetAmount'], ['Remark', 'UserName']),
        '发货单': bill('发货单', 'B_SALEBILL', sale_head + ['LogisticsName'], sale_cols,
                    ['SaleAmount', 'BillAmount', 'DiscountAmount'], ['Remark', 'UserName']),
        '进货单': bill('进货单', 'B_PURBILL', ['CompanyName', 'BillCode', 'BillDate', 'CompanyTel', 'SendAddr'],
                    pur_cols, ['ProdAmount', 'BillAmount', 'DiscountAmount', 'GetAmount'], ['Remark', 'UserName']),
        '采购订单': bill('采购订单', 'B_PURBILL', ['CompanyName', 'BillCode', 'BillDate', 'CompanyTel', 'SendAddr'],
                     pur_cols, ['ProdAmount', 'BillAmount', 'DiscountAmount'], ['Remark', 'UserName']),
        '调拨单': listing('调拨单', 'R_REQSTOREBILL',
                       [('IndexNo', 10), ('ProdCode', 26), ('ProdName', 44), ('SKUVal', 22), ('UnitName', 12),
                        ('ItemSendCount', 18), ('ItemSendPrice', 18, '0.00'), ('ItemSendAmount', 20, '0.00'),
                        ('ItemRecCount', 18)],
                       head=['BillCode', 'SendShop', 'RecShop', 'SendDate', 'RecDate', 'SendAmount'],
                       sums=['ItemSendCount', 'ItemSendAmount'], orientation=2),
        '客户对账单': listing('客户对账单', 'R_ACCOUNTCHECKING',
                         [('IndexNo', 10), ('BillDate', 22), ('BillCode', 30), ('SaleContent', 50),
                          ('SaleShowCount', 16), ('SaleDiscountPrice', 18), ('BillAmount', 20, '0.00'),
                          ('DiscountAmount', 20, '0.00'), ('GetAmount', 20, '0.00'), ('OweAmount', 20, '0.00'),
                          ('Remark', 30)],
                         head=['CompanyName'], sums=['DiscountAmount', 'GetAmount', 'OweAmount'], orientation=2),
        '供应商对账单': listing('供应商对账单', 'R_ACCOUNTCHECKING_S',
                          [('IndexNo', 10), ('BillDate', 22), ('BillCode', 30), ('SaleContent', 50),
                           ('SaleShowCount', 16), ('SaleDiscountPrice', 18), ('BillAmount', 20, '0.00'),
                           ('DiscountAmount', 20, '0.00'), ('GetAmount', 20, '0.00'), ('OweAmount', 20, '0.00'),
                           ('Remark', 30)],
                          head=['CompanyName'], sums=['DiscountAmount', 'GetAmount', 'OweAmount'], orientation=2),
        '资金统计报表': listing('资金统计报表', 'R_ACCLIST',
                          [('IndexNo', 10), ('RecDate', 24), ('AccountName', 26), ('BillTypeName', 20),
                           ('RecCode', 30), ('ProjectName', 24), ('Rec', 20), ('Pay', 20), ('Remark', 16)],
                          head=['StartDate', 'EndDate'], sums=['Rec', 'Pay']),
        '客户销售额统计': listing('客户销售额统计', 'R_CUSTSALELIST',
                           [('CompanyName', 70), ('SaleCount', 50, '0.##'), ('SaleAmount', 60, '0.00')],
                           head=['StartDate', 'EndDate'], sums=['SaleCount', 'SaleAmount']),
        '货品销售额统计': listing('货品销售额统计', 'R_CUSTSALELIST',
                           [('SaleContent', 70), ('SaleCount', 50, '0.##'), ('SaleAmount', 60, '0.00')],
                           head=['StartDate', 'EndDate'], sums=['SaleCount', 'SaleAmount']),
        '日期销售额统计': listing('日期销售额统计', 'R_CUSTSALELIST',
                           [('SaleDate', 70), ('SaleCount', 50, '0.##'), ('SaleAmount', 60, '0.00')],
                           head=['StartDate', 'EndDate'], sums=['SaleCount', 'SaleAmount']),
        '日营业报表': day_report(),
        '销售利润统计报表EX': listing('销售利润统计报表EX', 'R_SaleProfitData',
                               [('BillDate', 22), ('BillCode', 30), ('CustName', 36), ('ProdCode', 28),
                                ('ProdName', 44), ('SKUVal', 24), ('UnitName', 12), ('ProdCount', 18, '0.##'),
                                ('SalePrice', 20, '0.00'), ('SaleAmount', 22, '0.00'), ('CostPrice', 20, '0.00')],
                               sums=['ProdCount', 'SaleAmount'], orientation=2),
        '货品销售报表': listing('货品销售报表', 'B_PRODSALERPT',
                          [('IndexNo', 12), ('ProdCode', 30), ('ProdName', 50), ('TypeName', 24), ('UnitName', 14),
                           ('ProdCount', 20), ('ProdPrice', 20), ('ProdAmount', 20)],
                          head=['StartDate', 'EndDate']),
        '其他出入库': listing('其他出入库', 'B_STOCKCHANGE',
                         [('ChangeDate', 22), ('ChangeType', 22), ('BillCode', 30), ('CustName', 30),
                          ('ProdCode', 28), ('ProdName', 44), ('UnitName', 12), ('InCount', 18), ('OutCount', 18),
                          ('ProdPrice', 18), ('UserName', 20), ('Remark', 15)], orientation=2),
        '锁定结算': listing('锁定结算', 'R_MONTHBAL',
                        [('IndexNo', 10), ('BalDate', 26), ('TotalSaleAmt', 22, '0.00'), ('SaleAmt', 22, '0.00'),
                         ('GetAmt', 22, '0.00'), ('Amount1', 20, '0.00'), ('Amount2', 20, '0.00'),
                         ('OweAmt', 22, '0.00'), ('UserName', 26)],
                        sums=['SaleAmt', 'GetAmt', 'OweAmt']),
        '收款收据': receipt(),
        '货品条码打印': label(),
        '打开钱箱POS58': drawer(),
        '销售小票58': sale_ticket('销售小票58', '销售小票'),
        '触屏销售小票58': sale_ticket('触屏销售小票58', '销售小票'),
        '销售流水小票58': ticket('销售流水小票58', 'R_SALELIST', '销售流水', [],
                           [[('SaleContent', 54, 'left', '')],
                            [('SaleCount', 14, 'right', '0.##'), ('SalePrice', 18, 'right', '0.00'),
                             ('SaleDiscountAmount', 22, 'right', '0.00')]],
                           [('sum', 'SaleAmount'), ('sum', 'SaleDiscountAmount')],
                           [('数量', 14, 'right'), ('单价', 18, 'right'), ('折后金额', 22, 'right')]),
        '美容销售小票58': ticket('美容销售小票58', 'R_SALELISTMER', '消费小票', ['CompanyName', 'RecDate'],
                           [[('ProdName', 54, 'left', '')],
                            [('ItemCount', 16, 'right', '0.##'), ('DisPrice', 18, 'right', '0.00')]],
                           [('field', 'BillAmount'), ('field', 'RecAmount'), ('field', 'Remark')],
                           [('数量', 16, 'right'), ('单价', 18, 'right')]),
        '中医销售小票58': ticket('中医销售小票58', 'R_SALELISTZHY', '诊疗小票',
                           ['BillCode', 'BillDate', 'CompanyName', 'Doctor', 'Copies'],
                           [[('ProdName', 20, 'left', ''), ('ItemCount', 10, 'right', ''), ('Price', 10, 'right', ''),
                             ('ItemAmount', 14, 'right', '')]],
                           [('field', 'ProdAmount'), ('field', 'OtherAmount'), ('field', 'TotalAmount'),
                            ('field', 'CardAmount'), ('field', 'BlanceAmount'), ('field', 'CashAmount'),
                            ('field', 'BackAmount'), ('field', 'EmpName')],
                           [('名称', 20, 'left'), ('数量', 10, 'right'), ('单价', 10, 'right'), ('金额', 14, 'right')]),
    }
    for n in ['会员卡开卡', '会员卡消费', '会员卡充值', '会员卡充值2', '会员卡退卡', '会员卡挂失', '会员卡解挂', '会员卡停用',
              '会员卡启用']:
        out[n] = vip_ticket(n)
    for n in ['EMS', '顺丰快递', '申通快递', '圆通速递', '韵达快运', '中通速递', '汇通快运']:
        out[n] = waybill(n)
    emport = template('Emport', None)
    emport['grid'] = {'titleHeight': 7, 'rowHeight': 6, 'border': True, 'showTitle': True, 'font': font(9),
                      'titleFont': font(9, True), 'columns': []}
    out['Emport'] = emport
    missing = [r[1] for r in REPORTS if r[1] not in out]
    if missing:
        sys.exit('no template for: ' + ', '.join(missing))
    os.makedirs(OUT, exist_ok=True)
    for name, t in out.items():
        with open(os.path.join(OUT, name + '.grf'), 'w', encoding='utf-8') as f:
            json.dump(t, f, ensure_ascii=False, indent=1)
            f.write('\n')
    print('%d templates written to %s' % (len(out), OUT))


if __name__ == '__main__':
    build()
