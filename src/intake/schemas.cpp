#include "intake/schemas.hpp"

#include <algorithm>

#include "intake/mapper.hpp"

namespace hj::intake {

std::vector<Schema> builtin_schemas() {
    return {
        {"发票明细",
         {"invoice_no", "buyer", "seller", "date"},
         {"发票", "开票"},
         {
             {"date", {"开票日期", "开具日期", "日期"}, "date"},
             {"buyer", {"购买方名称", "购方名称", "购货单位", "购买方", "客户名称"}, "text"},
             {"seller", {"销方名称", "销售方名称", "销方", "开票方"}, "text"},
             {"product", {"货物或应税劳务名称", "货物名称", "项目名称", "商品名称", "规格型号"}, "text"},
             {"qty", {"数量"}, "num"},
             {"price", {"单价"}, "num"},
             {"amount", {"金额", "价税合计", "合计金额"}, "num"},
             {"taxrate", {"税率", "税率/征收率"}, "num"},
             {"tax", {"税额"}, "num"},
             {"invoice_no", {"发票号码", "数电票号码", "发票代码"}, "text"},
         }},
        {"银行对账单",
         {"counterparty", "balance", "amount"},
         {"银行", "对账", "流水", "账户", "交易明细", "回单", "网银"},
         {
             {"bank_date", {"交易日期", "交易日", "记账日期", "日期", "交易时间", "入账时间"}, "date"},
             {"debit", {"支出", "支出金额", "借方", "借方发生额", "付款金额", "转出金额", "出账金额", "取出", "取出金额", "金额(借)", "发生额(借)"}, "num"},
             {"credit", {"收入", "收入金额", "贷方", "贷方发生额", "收款金额", "转入金额", "入账金额", "存入", "存入金额", "金额(贷)", "发生额(贷)"}, "num"},
             {"amount", {"交易金额", "发生额", "交易额", "金额"}, "num"},
             {"direction", {"收/支", "收支", "借贷标志", "收付标志", "资金流向", "借贷方向", "收支标志", "借贷"}, "text"},
             {"balance", {"交易后余额", "账户余额", "当前余额", "余额"}, "num"},
             {"counterparty", {"对方账户名称", "对方户名", "对方账号名称", "对方单位名称", "对方名称", "交易对方", "交易对手名称", "对方单位", "对方账号"}, "text"},
             {"payer", {"付款人名称", "付款方名称", "付方名称", "汇款人名称", "付款人"}, "text"},
             {"payee", {"收款人名称", "收款方名称", "收方名称", "收款人"}, "text"},
             {"summary", {"摘要", "用途", "附言", "交易附言", "备注", "交易摘要", "业务类型"}, "text"},
             {"entry_type", {"账务类型"}, "text"},
         },
         {},
         // A platform's fund statement gives no balance and no single amount, only money in
         // and money out. 借方/贷方 are as much the words of vouchers and trial balances, so
         // only the cash words stand for the amount.
         {{"amount", "credit", "debit", {"借", "贷"}}}},
        {"科目余额表",
         {"subj_code", "subj_name", "end_bal"},
         {"科目余额", "余额表", "发生额"},
         {
             {"subj_code", {"科目编码", "科目代码", "科目编号"}, "text"},
             {"subj_name", {"科目名称", "科目"}, "text"},
             {"begin_bal", {"期初余额", "期初余额借方", "年初余额"}, "num"},
             {"debit_amt", {"本期借方", "累计借方发生金额", "本期发生借方", "借方发生额"}, "num"},
             {"credit_amt", {"本期贷方", "累计贷方发生金额", "本期发生贷方", "贷方发生额"}, "num"},
             {"end_bal", {"期末余额", "期末余额借方", "余额"}, "num"},
         },
         {
             // The columns the balance report reads. A ledger kept in several currencies prints
             // each amount in the original currency and in the reporting one; only the
             // reporting currency adds up across accounts, so it is preferred everywhere.
             {.name = "code", .words = {"科目编码", "科目代码", "科目编号"}, .ranked = true, .avoid = {"原币", "外币"}},
             {.name = "name", .words = {"科目名称"}, .ranked = true, .avoid = {"原币", "外币"}},
             {.name = "end_debit", .words = {"期末余额借方", "期末借方"}, .ranked = true, .avoid = {"原币", "外币"}},
             {.name = "end_credit", .words = {"期末余额贷方", "期末贷方"}, .ranked = true, .avoid = {"原币", "外币"}},
             // A merged 期末余额 over 借方 | 贷方 often has no top cell over its last column:
             // that column's label is the bare side word.
             {.name = "end_credit_tail", .words = {"贷方", "贷"}, .whole_label = true},
             // One side's flow: year-to-date first (some ledgers carry only cumulative flows and
             // leave the period columns empty), then this period, then any other; never a
             // balance or a comparison column.
             {.name = "debit_flow",
              .words = {"借"},
              .none = {"期末", "期初", "年初", "余额", "上年", "同期", "去年"},
              .prefer = {{"累计"}, {"本期", "本月"}},
              .avoid = {"原币", "外币"}},
             {.name = "credit_flow",
              .words = {"贷"},
              .none = {"期末", "期初", "年初", "余额", "上年", "同期", "去年"},
              .prefer = {{"累计"}, {"本期", "本月"}},
              .avoid = {"原币", "外币"}},
             // A closing balance given as a side (借 / 贷 / 平) and one amount.
             {.name = "end_direction", .words = {"方向"}, .also = {"期末"}},
             {.name = "end_amount",
              .words = {"期末"},
              .none = {"借", "贷", "方向", "数量", "单价"},
              .avoid = {"原币", "外币"}},
             // The amount beside the side under a merged 期末余额 without its last top cell.
             {.name = "end_amount_tail", .words = {"金额"}, .whole_label = true},
         }},
        {"销售明细",
         {"customer", "sale_price", "cost_amount"},
         {"销售", "销货", "出库", "出货"},
         {
             {"date", {"日期", "出库日期", "单据日期", "记账日期", "开票日期"}, "date"},
             {"customer", {"客户", "客户名称", "往来单位", "购货单位", "购买方名称", "客户简称", "平台", "pingtai"}, "text"},
             {"product", {"牌号", "商品名称", "存货名称", "品名", "产品名称", "规格型号", "产品"}, "text"},
             {"qty", {"数量", "销售数量", "出库数量", "销量", "进货数量"}, "num"},
             {"sale_price", {"销售单价", "单价", "含税单价", "销售价"}, "num"},
             // Revenue is read before VAT and after returns and group adjustments wherever the
             // file says so; the tax-inclusive columns rank last (see the VAT rule in the mapper).
             {"sale_amount",
              {"本币税前金额", "本币未税金额", "合并收入", "净销售额", "不含税销售金额", "不含税销售额", "未税金额",
               "税前金额", "销售金额", "金额", "价税合计", "销售额"},
              "num"},
             {"cost_price", {"成本单价", "成本价", "单位成本"}, "num"},
             {"cost_amount", {"合并成本合计", "净销售成本", "成本合计", "料工费合计", "成本金额", "成本", "销售成本"}, "num"},
             {"gross", {"净销售毛利", "毛利润", "毛利额", "毛利"}, "num"},
             {"status", {"状态", "单据状态", "订单状态", "交易状态"}, "text"},
         },
         {
             {"surtax", {"附加税", "税金及附加", "城建"}},
             {"freight", {"运费"}},
             {"other_cost", {"其他费用"}},
             {"vat", {"增值税"}},
             // The sheet of sales by department or industry beside the ledger.
             {.name = "detail_header", .words = {"单价", "数量", "是否样品", "牌号规格", "牌号", "金额", "一级行业", "二级行业", "所属行业"}, .whole_label = true, .every = true},
             {.name = "detail_amount", .words = {"金额"}, .whole_label = true},
             {.name = "detail_industry", .words = {"二级行业", "一级行业", "所属行业"}, .whole_label = true},
             {.name = "detail_industry_word", .words = {"行业"}},
             {.name = "detail_department", .words = {"部门"}, .whole_label = true},
             // A sheet whose head holds one label of each of these is that sheet.
             {"detail_sheet_by", {"部门", "二级行业"}},
             {"detail_sheet_of", {"牌号", "金额"}},
         }},
        {"应收账龄",
         {"customer", "balance", "credit"},
         {"应收", "账龄"},
         {
             {"customer", {"客户", "客户名称", "往来单位", "客户全称", "公司名称", "单位名称"}, "text"},
             {"balance", {"应收余额", "账户金额", "账户余额", "期末余额", "余额", "应收账款", "未收款金额", "未收金额", "欠款金额", "未回款金额"}, "num"},
             {"overdue", {"超期金额", "超期", "逾期金额", "逾期"}, "num"},
             {"overdue21", {"超期金额(21天以上", "21天以上", "超期21天", "21天"}, "num"},
             {"credit", {"信用额度", "授信额度", "授信"}, "num"},
             {"times", {"近一年总超期次数", "近一年超期", "超期次数", "以往总超期"}, "num"},
         }},
        {"工资表",
         {"emp_name", "salary"},
         {"工资", "薪", "社保", "员工"},
         {
             {"emp_name", {"姓名", "员工姓名", "名字"}, "text"},
             {"salary", {"应发工资合计", "应发合计", "应发工资", "应发数", "实发工资", "工资", "薪资", "入职薪水"}, "num"},
             {"bonus", {"奖金", "月度奖金", "绩效工资"}, "num"},
             {"social", {"社保", "个人部分", "社保个人", "养老"}, "num"},
             {"fund", {"公积金", "住房公积金"}, "num"},
             {"deduct", {"扣减", "扣款", "代扣"}, "num"},
         },
         {
             // The classes of the pay sheet's columns. A label (spaces removed) belongs to a
             // class when it holds one of its words; the pay page decides in which order the
             // classes are tried.
             {.name = "skip", .words = {"序号", "姓名", "部门", "备注"}, .whole_label = true},
             {"subtotal", {"合计", "小计", "总计", "共计"}},
             // An upper header over items taken out of the employee's pay (应扣金额, 代扣项目).
             {"withheld_group", {"应扣", "代扣", "扣款", "扣除"}},
             {"gross", {"应发", "个税前", "税前"}},
             {"net", {"实发", "实得", "到手"}},
             {"employer_cost", {"公司成本", "企业成本", "用工成本", "人工成本"}},
             {"deduction", {"扣减", "扣款", "代扣", "应扣", "个税", "个人所得税", "罚"}},
             {"social", {"社保", "公积金", "养老", "医疗", "失业", "工伤", "生育", "个人部分", "个人承担", "公司承担",
                         "单位承担", "企业承担", "劳动保险", "保险金", "医保"}},
             // 社保缴费工资 / 社保基数: a contribution base, not an amount.
             {.name = "social_base", .words = {"基数", "缴费"}, .also = {"社保"}, .none = {"险"}},
             // A social column naming the employer (公司承担, 养老保险(单位)) is the employer's share.
             {"social_employer", {"公司承担", "单位承担", "企业承担", "公司部分", "单位部分", "单位", "公司", "企业"}},
             // A social column named as the employee's own share is withheld from pay.
             {"social_own", {"个人", "代扣", "劳动保险", "职工缴纳", "员工缴纳", "员工承担"}},
             {"bonus", {"奖金", "绩效", "提成", "年终"}},
             {"allowance", {"补贴", "津贴", "话费", "车补", "餐补", "高温", "过节", "卫生", "值班", "加班", "全勤"}},
             {"pay", {"基本工资", "岗位工资", "底薪", "工龄", "计件", "补发", "工资", "薪水", "薪资", "薪金"}},
             // Who the employee is and how to reach them: never an amount.
             {"identity", {"身份证", "证件", "证号", "编号", "编码", "号码", "工号", "序号", "账号", "帐号", "卡号", "开户",
                           "银行", "手机", "电话", "联系", "邮箱", "地址", "归属地", "日期", "年月", "入职时间", "离职",
                           "部门", "性别", "民族", "籍贯", "备注", "说明"}},
             // Role words that also start pay items (岗位工资, 职务津贴): identity only in a label
             // without a pay, allowance or bonus word.
             {"role", {"岗位", "职务"}},
             // Counts, rates, bases and scores: never an amount.
             {"count", {"天数", "工作天", "出勤天", "请假天", "（日）", "(日)", "人数", "次数", "月份", "日工资", "日薪", "时薪",
                        "小时工资", "比例", "基数", "分数", "系数", "评分", "得分"}},
         }},
        {"库存表",
         {"inv_product", "inv_qty"},
         {"库存", "存货", "结存", "材料库存", "库龄", "收发存", "盘存"},
         {
             {"inv_product", {"牌号", "产品类别", "材料名称", "存货名称", "商品名称", "品名", "物料名称", "产品名称", "存货", "品类", "科目名称"}, "text"},
             {"inv_qty", {"数量", "库存数量", "数量/吨", "结存数量", "期末结存数量", "期末余额数量", "期末数量", "结存本数", "结存件数"}, "num"},
             {"inv_amount", {"金额", "总价", "总价/元", "库存金额", "结存金额", "期末结存金额", "期末余额金额", "期末金额"}, "num"},
             {"inv_cost", {"成本", "单价", "单价/元", "成本价"}, "num"},
             {"inv_account", {"科目编码", "科目代码", "科目编号"}, "text"},
             {"inv_side", {"期末余额方向", "期末结存方向", "期末方向"}, "text"},
         },
         {
             {"amount_within30", {"30以内"}, {"金额"}},
             {"amount_within45", {"45以内"}, {"金额"}},
         }},
        {"财务报表",
         {"item", "end_bal"},
         {"资产负债", "利润表", "现金流量", "财务报表", "所有者权益"},
         {
             {"item", {"资产", "负债和所有者权益", "负债及所有者权益", "项目", "项目名称"}, "text"},
             {"line_no", {"行次"}, "num"},
             {"end_bal", {"期末余额", "期末数", "本期金额", "期末"}, "num"},
             {"begin_bal", {"年初余额", "年初数", "上年金额", "上期金额"}, "num"},
         }},
        {"凭证序时簿",
         {"subject", "voucher_no"},
         {"凭证", "序时"},
         {
             {"voucher_date", {"记账日期", "凭证日期", "业务日期", "日期"}, "date"},
             {"voucher_no", {"凭证号", "凭证号数", "凭证字号"}, "text"},
             {"summary", {"摘要", "摘要说明"}, "text"},
             {"subject", {"科目", "科目名称", "会计科目"}, "text"},
             {"debit_amt", {"借方金额", "借方", "借方发生额"}, "num"},
             {"credit_amt", {"贷方金额", "贷方", "贷方发生额"}, "num"},
         },
         {
             // The journal's columns where the mapping found none, and who entered each line.
             {"date_word", {"日期"}},
             {"no_word", {"凭证号", "凭证字"}},
             {"subject_word", {"科目"}},
             {"debit_word", {"借方"}},
             {"credit_word", {"贷方"}},
             {"preparer", {"制单", "录入"}},
             // A journal carrying a running balance or a direction is a ledger.
             {"balance_word", {"余额"}},
             {.name = "direction_word", .words = {"方向"}, .whole_label = true},
         }},
    };
}

namespace {

// Each purchase field takes the first column whose label holds one of its words.
const std::vector<ColumnGroup>& purchase_groups() {
    static const std::vector<ColumnGroup> groups = {
        {"supplier", {"供应商"}},
        {"currency", {"币种"}},
        {"product", {"牌号", "商品名称", "存货名称", "品名"}},
        {"qty", {"数量"}},
        {"price", {"单价"}},
        {"status", {"开证", "状态"}},
        {"lock", {"操作方法", "锁汇"}},
        // A head row holding two of these words reads like a purchase ledger.
        {"head_words", {"金额", "单价", "数量", "采购额", "价税", "含税", "总价", "货款", "付款"}},
    };
    return groups;
}

}  // namespace

std::vector<Schema>& SCHEMAS() {
    static std::vector<Schema> table = builtin_schemas();
    return table;
}

const std::vector<std::string>& header_words() {
    static const std::vector<std::string> words = [] {
        std::vector<std::string> out;
        for (const Schema& s : builtin_schemas())
            for (const SchemaField& f : s.fields)
                for (const std::string& a : f.aliases) {
                    std::string w = norm_text(a);
                    if (std::find(out.begin(), out.end(), w) == out.end()) out.push_back(std::move(w));
                }
        return out;
    }();
    return words;
}

const ColumnGroup* find_group(const Schema& schema, std::string_view group) {
    for (const ColumnGroup& g : schema.groups)
        if (g.name == group) return &g;
    return nullptr;
}

const ColumnGroup* find_group(std::string_view type, std::string_view group) {
    if (type == PURCHASE_LEDGER) {
        for (const ColumnGroup& g : purchase_groups())
            if (g.name == group) return &g;
        return nullptr;
    }
    const Schema* schema = find_schema(type);
    return schema ? find_group(*schema, group) : nullptr;
}

Schema* find_schema(std::string_view type) {
    for (Schema& s : SCHEMAS())
        if (s.name == type) return &s;
    return nullptr;
}

SchemaField* find_field(Schema& schema, std::string_view field) {
    for (SchemaField& f : schema.fields)
        if (f.name == field) return &f;
    return nullptr;
}

int prepend_aliases(std::string_view type, std::string_view field, const std::vector<std::string>& texts) {
    Schema* s = find_schema(type);
    SchemaField* f = s ? find_field(*s, field) : nullptr;
    if (!f) return 0;
    std::vector<std::string> added;
    for (const std::string& t : texts) {
        bool known = std::find(f->aliases.begin(), f->aliases.end(), t) != f->aliases.end() ||
                     std::find(added.begin(), added.end(), t) != added.end();
        if (!known) added.push_back(t);
    }
    f->aliases.insert(f->aliases.begin(), added.begin(), added.end());
    return static_cast<int>(added.size());
}

}  // namespace hj::intake
