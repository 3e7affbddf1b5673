"""The benchmark report: one table (member, floor, control, ratio,
instructions floor/control), the figures as JSON, and PNG plots of the
ratios and the growth curves.  Usage: report.py OUT_DIR CORES LOAD"""
import json
import os
import sys

out, cores, load = sys.argv[1], sys.argv[2], sys.argv[3]

times = {}
for b in json.load(open(os.path.join(out, "times.json")))["benchmarks"]:
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b["time_unit"]]
    times[b["name"]] = b["real_time"] * scale  # microseconds

instr = {}
for line in open(os.path.join(out, "instructions.txt")):
    name, calls, total = line.split()
    instr[name] = int(total) / int(calls) if total.isdigit() and int(calls) else None

cases = []
for name in sorted({n.split("/", 1)[1] for n in times}, key=lambda n: list(times).index("floor/" + n)):
    f, c = times.get("floor/" + name), times.get("control/" + name)
    fi, ci = instr.get("floor/" + name), instr.get("control/" + name)
    cases.append({
        "case": name,
        "floor_us": f, "control_us": c, "time_ratio": c / f if f and c else None,
        "floor_instructions": fi, "control_instructions": ci,
        "instruction_ratio": ci / fi if fi and ci else None,
    })

def fmt(v, spec):
    return format(v, spec) if v is not None else "-"

print(f"machine: {cores} cores, load average {load}")
head = f"{'case':38} {'floor us':>10} {'control us':>11} {'ratio':>6}   {'instr floor':>12} {'instr control':>13} {'ratio':>6}"
print(head)
print("-" * len(head))
for r in cases:
    print(f"{r['case']:38} {fmt(r['floor_us'], '10.1f')} {fmt(r['control_us'], '11.1f')} {fmt(r['time_ratio'], '6.2f')}"
          f"   {fmt(r['floor_instructions'], '12.0f')} {fmt(r['control_instructions'], '13.0f')} {fmt(r['instruction_ratio'], '6.2f')}")

json.dump({"machine": {"cores": int(cores), "load": load}, "cases": cases},
          open(os.path.join(out, "report.json"), "w"), indent=1)

import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt

single = [r for r in cases if "/" not in r["case"] or r["case"].endswith(("chain:3", "rsa2048:3", "ec256:1", "types:1"))]
fig, ax = plt.subplots(figsize=(10, 5))
xs = range(len(single))
ax.bar([x - 0.2 for x in xs], [r["instruction_ratio"] or 0 for r in single], 0.4, label="instructions")
ax.bar([x + 0.2 for x in xs], [r["time_ratio"] or 0 for r in single], 0.4, label="time")
ax.axhline(1.10, color="red", linestyle="--", linewidth=1, label="goal 1.10")
ax.set_xticks(list(xs))
ax.set_xticklabels([r["case"] for r in single], rotation=40, ha="right", fontsize=8)
ax.set_ylabel("control / floor")
ax.set_title(f"Cost of a member call against its floor ({cores} cores, load {load})")
ax.legend()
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
print(f"\nwritten: {out}/report.json, {out}/ratios.png, {out}/growth.png")
