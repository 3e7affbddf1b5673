"""The benchmark report: one table (member, floor, control, ratio,
instructions floor/control), the members through the real DLL under Wine
(floor, Invoke, vtable) and vartok-host.exe's round trip and first answer
there, the native messaging host's round trip, memory over many calls, the
figures as JSON, and PNG plots of the ratios and the growth curves.  Usage: report.py OUT_DIR CORES LOAD"""
import json
import os
import sys

out, cores, load = sys.argv[1], sys.argv[2], sys.argv[3]

# Floor and control timed interleaved: per case the median of the batches
# and the 10th and 90th percentile (microseconds a call).
times, spread = {}, {}
for line in open(os.path.join(out, "times.jsonl")):
    if not line.strip():
        continue
    b = json.loads(line)
    for side in ("floor", "control"):
        times[side + "/" + b["case"]] = b[side + "_us"]
        spread[side + "/" + b["case"]] = (b[side + "_p10_us"], b[side + "_p90_us"])

instr = {}
for line in open(os.path.join(out, "instructions.txt")):
    name, calls, total = line.split()
    instr[name] = int(total) / int(calls) if total.isdigit() and int(calls) else None

def ratio(a, b):
    return a / b if a and b else None

def fmt(v, form):
    if v is not None:
        return format(v, form)
    width = "".join(c for c in form.split(".")[0] if c.isdigit())
    return "-".rjust(int(width) if width else 1)

def table(head, lines, title=None):
    """One table of the report: its title after a blank line, the heading
    underlined, a line per row."""
    if title:
        print("\n" + title)
    print(head)
    print("-" * len(head))
    for line in lines:
        print(line)

def jsonl(name):
    """The rows of OUT/NAME, a JSON object a line; None when it is missing."""
    path = os.path.join(out, name)
    if not os.path.exists(path):
        return None
    return [json.loads(line) for line in open(path) if line.strip()]

cases = []
for name in sorted({n.split("/", 1)[1] for n in times}, key=lambda n: list(times).index("floor/" + n)):
    f, c = times.get("floor/" + name), times.get("control/" + name)
    fi, ci = instr.get("floor/" + name), instr.get("control/" + name)
    cases.append({
        "case": name,
        "floor_us": f, "control_us": c, "time_ratio": ratio(c, f),
        "floor_p10_p90_us": spread.get("floor/" + name), "control_p10_p90_us": spread.get("control/" + name),
        "floor_instructions": fi, "control_instructions": ci,
        "instruction_ratio": ratio(ci, fi),
    })

print(f"machine: {cores} cores, load average {load}")
def span(v):
    return f"[{v[0]:.1f}-{v[1]:.1f}]" if v else "-"

table(f"{'case':38} {'bare floor us':>24} {'control us':>24} {'ratio':>6}   {'instr floor':>12} {'instr control':>13} {'ratio':>6}",
      [f"{r['case']:38} {fmt(r['floor_us'], '9.1f')} {span(r['floor_p10_p90_us']):>14} {fmt(r['control_us'], '9.1f')}"
       f" {span(r['control_p10_p90_us']):>14} {fmt(r['time_ratio'], '6.2f')}"
       f"   {fmt(r['floor_instructions'], '12.0f')} {fmt(r['control_instructions'], '13.0f')} {fmt(r['instruction_ratio'], '6.2f')}"
       for r in cases],
      "natively: each member against its bare floor (median us a call of interleaved batches, 10th-90th percentile"
      " in brackets; instructions a call under callgrind)")

# Under Wine: one JSON line per case from vt_com_bench, per architecture.
wine = {}
for arch in ("win32", "win64"):
    rows = jsonl(f"wine-{arch}.jsonl")
    if rows is None:
        continue
    for r in rows:
        base = r.get("bare_us", r["floor_us"])
        r["invoke_ratio"] = ratio(r["invoke_us"], base)
        r["vtable_ratio"] = ratio(r["vtable_us"], base)
        r["wrapped_floor_ratio"] = ratio(r["floor_us"], base) if "bare_us" in r else None
    wine[arch] = rows
# The bare floor as a C program of its own, for GetIDValue.
for arch in list(wine):
    alone = jsonl(f"wine-bare-{arch}.jsonl") or []
    for r in wine[arch]:
        for a in alone:
            if a["case"] == r["case"]:
                r["standalone_bare_us"] = a["standalone_bare_us"]
                r["standalone_bare_p90_us"] = a["standalone_bare_p90_us"]
for arch, rows in wine.items():
    for r in rows:
        if "standalone_bare_us" in r:
            print(f"\nunder Wine, {arch}: {r['case']}'s bare floor as a C program of its own: {r['standalone_bare_us']:.1f} us"
                  f" [{r['standalone_bare_p90_us']:.1f}], in the COM client beside the control: {r.get('bare_us', 0):.1f} us")
for arch, rows in wine.items():
    table(f"{'case':32} {'bare floor':>16} {'wrapped floor':>16} {'Invoke':>16} {'vtable':>16} {'Inv/bare':>8} {'vt/bare':>8} {'wrap/bare':>9}",
          [f"{r['case']:32} {r.get('bare_us', 0):8.1f} [{r.get('bare_p90_us', 0):5.1f}] {r['floor_us']:8.1f} [{r['floor_p90_us']:5.1f}]"
           f" {r['invoke_us']:8.1f} [{r['invoke_p90_us']:5.1f}] {r['vtable_us']:8.1f} [{r['vtable_p90_us']:5.1f}]"
           f" {fmt(r['invoke_ratio'], '8.2f')} {fmt(r['vtable_ratio'], '8.2f')} {fmt(r['wrapped_floor_ratio'], '9.2f')}"
           for r in rows],
          f"under Wine, {arch}: the real Vartok.dll against the bare Win32 floor and the floor on the project's wrappers"
          " (median us a call, p90 in brackets; all four interleaved)")

# Under Wine: vartok-host.exe started with pipes, per architecture; its last
# row is the first answer after a start.
wine_host = {}
for arch in ("win32", "win64"):
    rows = jsonl(f"wine-host-{arch}.jsonl")
    if rows is None:
        continue
    calls = [r for r in rows if "host_us" in r]
    for r in calls:
        r["ratio"] = ratio(r["host_us"], r["direct_us"])
    starts = [r for r in rows if "start_ms" in r]
    wine_host[arch] = {"round_trips": calls, "first_answer": starts[0] if starts else None}
for arch, h in wine_host.items():
    lines = [f"{r['case']:32} {r['direct_us']:8.1f} [{r['direct_p90_us']:7.1f}] {r['host_us']:8.1f} [{r['host_p90_us']:7.1f}]"
             f" {fmt(r['ratio'], '6.2f')} {r['host_us'] - r['direct_us']:8.1f}" for r in h["round_trips"]]
    if h["first_answer"]:
        f = h["first_answer"]
        lines.append(f"{f['case']} after the host's start: {f['start_ms']:.1f} ms [{f['start_p90_ms']:.1f}] over {f['starts']} starts")
    table(f"{'case':32} {'direct':>18} {'host':>18} {'ratio':>6} {'host-dir':>8}", lines,
          f"under Wine, {arch}: vartok-host.exe over one open pipe against the core's Control called directly (median us, p90 in brackets)")

# The native messaging host: round trip per member against the member called directly.
host = jsonl("host.jsonl")
if host is not None:
    for r in host:
        r["ratio"] = ratio(r["host_us"], r["direct_us"])
    table(f"{'case':32} {'direct us':>10} {'host us':>10} {'ratio':>6}",
          [f"{r['case']:32} {r['direct_us']:10.1f} {r['host_us']:10.1f} {fmt(r['ratio'], '6.2f')}" for r in host],
          "native messaging host, natively: round trip (message in, answer out, over pipes) against the member called directly")
host = host or []

# A page's call through the extension and the host, measured in the page.
browser = jsonl("browser.jsonl") or []
if browser:
    table(f"{'browser':10} {'member':12} {'calls':>6} {'median ms':>10} {'p10 ms':>8} {'p90 ms':>8}",
          [f"{r['browser']:10} {r['member']:12} {r['calls']:6d} {r['median_ms']:10.2f} {r['p10_ms']:8.2f} {r['p90_ms']:8.2f}"
           for r in browser],
          "a page's call through the extension and vartok-host (performance.now() in the page)")

# Memory: peak resident size natively over many calls; leaks under valgrind.
memory = []
path = os.path.join(out, "memory.txt")
if os.path.exists(path):
    for line in open(path):
        name, calls, before, after, vg_calls, definite, indirect = line.split()
        memory.append({"case": name, "calls": int(calls), "peak_rss_kib_after_1000": int(before),
                       "peak_rss_kib_after_all": int(after), "valgrind_calls": int(vg_calls),
                       "definitely_lost_bytes": int(definite) if definite.isdigit() else None,
                       "indirectly_lost_bytes": int(indirect) if indirect.isdigit() else None})
    table(f"{'case':32} {'calls':>7} {'peak KiB 1k':>11} {'peak KiB all':>12} {'valgrind calls':>14} {'definitely':>10} {'indirectly':>10}",
          [f"{m['case']:32} {m['calls']:7d} {m['peak_rss_kib_after_1000']:11d} {m['peak_rss_kib_after_all']:12d}"
           f" {m['valgrind_calls']:14d} {fmt(m['definitely_lost_bytes'], '10d')} {fmt(m['indirectly_lost_bytes'], '10d')}"
           for m in memory],
          "memory: peak resident size (VmHWM) after 1,000 calls and after all; bytes lost under valgrind memcheck")

json.dump({"machine": {"cores": int(cores), "load": load}, "cases": cases, "wine": wine, "host": host,
           "browser": browser,
           "wine_host": wine_host,
           "memory": memory},
          open(os.path.join(out, "report.json"), "w"), indent=1)

import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
import matplotlib.ticker

GOAL = 1.10


def ratio_bars(ax, labels, groups, title):
    """Bars of ratios on a log axis (1.0 to several hundred fit one panel and
    a difference of 10% stays visible), each labelled with its value, the
    goal line and 1.0 drawn. groups: [(legend, [value or None])]."""
    n = len(groups)
    width = 0.8 / n
    xs = range(len(labels))
    top = 1.0
    for k, (legend, values) in enumerate(groups):
        pos = [x - 0.4 + width * (k + 0.5) for x in xs]
        vals = [v if v else float("nan") for v in values]
        bars = ax.bar(pos, vals, width, label=legend)
        for b, v in zip(bars, values):
            if v:
                top = max(top, v)
                ax.annotate(f"{v:.2f}", (b.get_x() + b.get_width() / 2, v), xytext=(0, 2), textcoords="offset points",
                            ha="center", va="bottom", fontsize=6.5, rotation=90)
    ax.set_yscale("log")
    ax.set_ylim(0.5, max(2.0, top * 2.5))
    ticks = [t for t in (0.5, 1.0, 1.5, 2, 3, 5, 10, 20, 50, 100, 200, 500, 1000) if t <= max(2.0, top * 2.5)]
    ax.yaxis.set_major_locator(matplotlib.ticker.FixedLocator(ticks))
    ax.yaxis.set_major_formatter(matplotlib.ticker.FixedFormatter([f"{t:g}" for t in ticks]))
    ax.yaxis.set_minor_formatter(matplotlib.ticker.NullFormatter())
    ax.axhline(GOAL, color="red", linestyle="--", linewidth=1, label=f"goal {GOAL:.2f}")
    ax.axhline(1.0, color="black", linewidth=0.6)
    ax.set_xticks(list(xs))
    ax.set_xticklabels(labels, rotation=40, ha="right", fontsize=8)
    ax.set_ylabel("ratio (log scale)")
    ax.set_title(title, fontsize=10)
    ax.legend(fontsize=7, loc="upper left")


single = [r for r in cases if "/" not in r["case"] or r["case"].endswith(("chain:3", "rsa2048:3", "ec256:1", "types:1"))]
fig, ax = plt.subplots(figsize=(11, 5.5))
ratio_bars(ax, [r["case"] for r in single],
           [("instructions", [r["instruction_ratio"] for r in single]), ("time", [r["time_ratio"] for r in single])],
           f"Natively: each member against its bare floor ({cores} cores, load {load})")
fig.tight_layout()
fig.savefig(os.path.join(out, "ratios.png"), dpi=110)

def series(prefix):
    pts = []
    for r in cases:
        if r["case"].startswith(prefix + ":"):
            pts.append((float(r["case"].rsplit(":", 1)[1]), r))
    return sorted(pts, key=lambda p: p[0])

fig, axes = plt.subplots(1, 3, figsize=(15, 4.5))
for ax, (title, prefixes, xlabel) in zip(axes, [
        ("walks over all key types", ["getAllMediaID/types", "getAllMediaIDCounts/types", "clearAllPinCache/types"], "key types"),
        ("WritePKCS7 by text size", ["WritePKCS7/bytes"], "PKCS#7 text characters"),
        ("GetPubKeySignValue by requests", ["GetPubKeySignValue/rsa2048"], "RSA-2048 requests")]):
    for prefix in prefixes:
        pts = series(prefix)
        if not pts:
            continue
        ax.plot([p[0] for p in pts], [p[1]["control_instructions"] or 0 for p in pts], "o-", label=prefix.split("/")[0] + " control")
        ax.plot([p[0] for p in pts], [p[1]["floor_instructions"] or 0 for p in pts], "x--", label=prefix.split("/")[0] + " floor")
    if prefixes[0].startswith("get") or prefixes[0].startswith("clear"):
        ax.set_xscale("log")
        ax.set_yscale("log")
    ax.set_title(title)
    ax.set_xlabel(xlabel)
    ax.set_ylabel("instructions per call")
    ax.legend(fontsize=7)
fig.tight_layout()
fig.savefig(os.path.join(out, "growth.png"), dpi=110)
written = ["report.json", "ratios.png", "growth.png"]
if wine or host or wine_host:
    # Under Wine the ratios to the bare floor and the host's to the direct
    # call; natively the host's to the direct call.
    panels = ([(arch, rows) for arch, rows in wine.items()] +
              [("host " + arch, h["round_trips"]) for arch, h in wine_host.items()] + ([("host", host)] if host else []))
    ncols = min(3, len(panels))
    nrows = -(-len(panels) // ncols)
    fig, axes = plt.subplots(nrows, ncols, figsize=(6 * ncols, 4.8 * nrows), squeeze=False)
    for ax in list(axes.flat)[len(panels):]:
        ax.axis("off")
    for ax, (title, rows) in zip(axes.flat, panels):
        xs = range(len(rows))
        if title == "host":
            ax.bar(list(xs), [r["ratio"] or 0 for r in rows], 0.6, label="host round trip / direct")
            ax.set_title("native messaging host, natively")
        elif title.startswith("host "):
            ax.bar(list(xs), [r["ratio"] or 0 for r in rows], 0.6, label="host round trip / direct")
            first = wine_host[title[5:]]["first_answer"]
            ax.set_title(f"vartok-host.exe under Wine, {title[5:]}" +
                         (f" (first answer {first['start_ms']:.0f} ms)" if first else ""))
        else:
            groups = [("Invoke / bare floor", [r["invoke_ratio"] for r in rows]),
                      ("vtable / bare floor", [r["vtable_ratio"] for r in rows])]
            if any(r.get("wrapped_floor_ratio") for r in rows):
                groups.append(("wrapped floor / bare floor", [r.get("wrapped_floor_ratio") for r in rows]))
            ratio_bars(ax, [r["case"] for r in rows], groups, f"Vartok.dll under Wine, {title}")
            continue
        for b, r in zip(ax.patches, rows):
            if r["ratio"]:
                ax.annotate(f"{r['ratio']:.2f}", (b.get_x() + b.get_width() / 2, r["ratio"]), xytext=(0, 2),
                            textcoords="offset points", ha="center", va="bottom", fontsize=6.5)
        ax.set_xticks(list(xs))
        ax.set_xticklabels([r["case"] for r in rows], rotation=40, ha="right", fontsize=8)
        ax.set_ylabel("ratio")
        ax.legend(fontsize=8)
    fig.tight_layout()
    fig.savefig(os.path.join(out, "wine-host.png"), dpi=110)
    written.append("wine-host.png")
print("\nwritten: " + ", ".join(f"{out}/{w}" for w in written))
