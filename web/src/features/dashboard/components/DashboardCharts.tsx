import { barShares, DONUT_RADIUS, donutArcs, legendPercentages, sparklinePoints, SPARK_HEIGHT, SPARK_WIDTH } from "../api/charts";
import { kindColour } from "../api/dashboardView";
import type { DashboardChangeType, DashboardDayCount } from "../api/records";

/** The change types as a donut with the total in its centre, beside a legend with percentages. */
export function ChangeTypesDonut({ types }: { types: DashboardChangeType[] }) {
  const counts = types.map((type) => type.count);
  const total = counts.reduce((sum, n) => sum + n, 0);
  const arcs = donutArcs(counts);
  const percentages = legendPercentages(counts);
  return (
    <div className="types">
      <svg className="donut" viewBox="0 0 100 100" role="img" aria-label={`${total} meaningful changes by type`}>
        <g transform="rotate(-90 50 50)">
          <circle className="donut-track" cx="50" cy="50" r={DONUT_RADIUS} fill="none" strokeWidth="10" />
          {types.map((type, i) => {
            const arc = arcs[i]!;
            if (arc.length <= 0) return null;
            return (
              <circle
                key={`${type.kind}-${i}`}
                cx="50"
                cy="50"
                r={DONUT_RADIUS}
                fill="none"
                strokeWidth="10"
                strokeDasharray={arc.dashArray}
                strokeDashoffset={arc.dashOffset}
                style={{ stroke: kindColour(type.kind) }}
              />
            );
          })}
        </g>
        <text className="donut-value" x="50" y="48" textAnchor="middle">
          {total}
        </text>
        <text className="donut-caption" x="50" y="60" textAnchor="middle">
          changes
        </text>
      </svg>
      <ul className="type-legend">
        {types.map((type, i) => (
          <li key={`${type.kind}-${i}`}>
            <span className="type-swatch" aria-hidden="true" style={{ background: kindColour(type.kind) }} />
            <span className="type-label">{type.label}</span>
            <span className="type-count">{type.count}</span>
            <span className="type-share">{percentages[i]}%</span>
          </li>
        ))}
      </ul>
    </div>
  );
}

/** A company's activity trend as a small line, in the colour of its latest kind. */
export function Sparkline({ trend, kind }: { trend: number[]; kind: string }) {
  const points = sparklinePoints(trend);
  if (points === null) return <span className="spark spark-empty" aria-hidden="true" />;
  return (
    <svg className="spark" viewBox={`0 0 ${SPARK_WIDTH} ${SPARK_HEIGHT}`} width={SPARK_WIDTH} height={SPARK_HEIGHT} aria-hidden="true">
      <polyline
        points={points}
        fill="none"
        strokeWidth="1.6"
        strokeLinecap="round"
        strokeLinejoin="round"
        style={{ stroke: kindColour(kind) }}
      />
    </svg>
  );
}

/** One bar per day with its weekday under it; the latest day stands out. */
export function DayBars({ days }: { days: DashboardDayCount[] }) {
  const shares = barShares(days.map((day) => day.count));
  return (
    <div className="bars-block">
      <div className="bars" role="img" aria-label="Meaningful changes across the last 7 days">
        {days.map((day, i) => (
          <div key={i} className="bar-column">
            <span
              className={i === days.length - 1 ? "bar bar-latest" : "bar"}
              style={{ height: `${shares[i]! * 100}%` }}
              title={`${day.label}: ${day.count}`}
            />
          </div>
        ))}
      </div>
      <div className="bar-labels" aria-hidden="true">
        {days.map((day, i) => (
          <span key={i}>{day.label}</span>
        ))}
      </div>
    </div>
  );
}
